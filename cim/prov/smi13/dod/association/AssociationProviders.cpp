#include "cim/prov/smi13/dod/association/AssociationProviders.h"

#include "cim/adap/CimCatch.h"
#include "cim/adap/CimValue.h"
#include "cim/prov/AssociationSupport.h"
#include "cim/prov/smi13/DodConstant.h"
#include "env/Constants.h"
#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/Trace.h"

#include <iterator>
#include <set>
#include <utility>
#include <vector>

namespace cim::prov::smi13::dod::association {

namespace {

// ---------------------------------------------------------------- rows, in order of addition

constexpr DefaultAssociationRow ELEMENT_CAPABILITIES_ROWS[] = {
    {"", "PortController", "DeviceID", "PortControllerOperationalCapabilities", "InstanceID", "ManagedElement", "Capabilities"},
    {"", "StorageVolume", "DeviceID", "StorageVolumeOperationalCapabilities", "InstanceID", "ManagedElement", "Capabilities"},
    {"", "DiskDrive", "DiskDrive_InstanceId", "DiskDriveOperationalCapabilities", "InstanceID", "ManagedElement", "Capabilities"},
    {"", "softwareinstallationservicecapabilities", "ElementName", "softwareinstallationservice", "SystemName", "Capabilities", "ManagedElement"},
    {"", "PhysicalCard", "Tag", "PhysicalAssetCapabilities", "InstanceID", "ManagedElement", "Capabilities"},
    {"", "StorageConfigurationService", "SystemName", "StorageConfigurationCapabilities", "ComputerSystem_Name", "ManagedElement", "Capabilities"},
    {"", "ErasureService", "SystemName", "ErasureCapabilities", "SystemName", "ManagedElement", "Capabilities"},
    {"", "ImportableStorageService", "SystemName", "ImportableStorageCapabilities", "InstanceID", "ManagedElement", "Capabilities"},
    {"", "StorageConfigurationService", "SystemName", "EnabledLogicalElementCapabilities", "ComputerSystem_Name", "ManagedElement", "Capabilities"},
    {"", "StorageVolume", "SystemName", "EnabledLogicalElementCapabilities", "ComputerSystem_Name", "ManagedElement", "Capabilities"},
    {"", "StoragePool", "InstanceID", "StoragePoolCapabilities", "StoragePool_InstanceID", "ManagedElement", "Capabilities"},
    {"", "StoragePool", "ComputerSystem_Name", "EnabledLogicalElementCapabilities", "ComputerSystem_Name", "ManagedElement", "Capabilities"},
    {"", "QuorvanHBA", "Name", "SpareConfigurationCapabilities", "Name", "ManagedElement", "Capabilities"},
    {"", "Battery", "SystemName", "BatteryCapabilities", "ComputerSystem_Name", "ManagedElement", "Capabilities"},
    {"", "AlarmDevice", "SystemName", "AlarmDeviceCapabilities", "InstanceID", "ManagedElement", "Capabilities"},
    {"", "SelfCheckTest", "Name", "SelfCheckCapabilities", "InstanceID", "ManagedElement", "Capabilities"},
    {"", "IntegratedParentStoragePool", "InstanceID", "IntegratedParentStoragePoolCapabilities", "InstanceID", "ManagedElement", "Capabilities"},
    {"", "IntegratedRaidChip", "Tag", "PhysicalAssetCapabilities", "InstanceID", "ManagedElement", "Capabilities"},
    {"", "PortController", "SystemName", "PortControllerCapabilities", "InstanceID", "ManagedElement", "Capabilities"},
    {"", "ESMComponent", "ChassisTag", "ESMComponentCapabilities", "ChassisTag", "ManagedElement", "Capabilities"},
    {"", "EnclosureAlarm", "DeviceID", "EnclosureAlarmCapabilities", "InstanceID", "ManagedElement", "Capabilities"},
    {"", "PowerSupplyPackage", "ChassisTag", "PowerSupplyPackageCapabilities", "ChassisTag", "ManagedElement", "Capabilities"},
    {"", "IntegratedStorageConfigurationService", "SystemName", "IntegratedConfigurationCapabilities", "InstanceID", "ManagedElement", "Capabilities"},
    {"", "IntegratedStorageConfigurationService", "SystemName", "EnabledLogicalElementCapabilities", "ComputerSystem_Name", "ManagedElement", "Capabilities"},
    {"", "BackgroundInitializationJob", "InstanceID", "BackgroundInitializationConcreteJobCapabilities", "InstanceID", "ManagedElement", "Capabilities"},
    {"", "BadBlockScanJob", "InstanceID", "BadBlockScanConcreteJobCapabilities", "InstanceID", "ManagedElement", "Capabilities"},
    {"", "BatteryLearnJob", "InstanceID", "BatteryLearnConcreteJobCapabilities", "InstanceID", "ManagedElement", "Capabilities"},
    {"", "CheckConsistencyJob", "InstanceID", "CheckConsistencyConcreteJobCapabilities", "InstanceID", "ManagedElement", "Capabilities"},
    {"", "CopybackJob", "InstanceID", "CopybackConcreteJobCapabilities", "InstanceID", "ManagedElement", "Capabilities"},
    {"", "ForegroundInitializationJob", "InstanceID", "ForegroundInitializationConcreteJobCapabilities", "InstanceID", "ManagedElement", "Capabilities"},
    {"", "LdReconstructionJob", "InstanceID", "LdReconstructionConcreteJobCapabilities", "InstanceID", "ManagedElement", "Capabilities"},
    {"", "PdRebuildJob", "InstanceID", "PdRebuildConcreteJobCapabilities", "InstanceID", "ManagedElement", "Capabilities"},
    {"", "SelfCheckJob", "InstanceID", "SelfCheckConcreteJobCapabilities", "InstanceID", "ManagedElement", "Capabilities"},
    {"", "DiskDefaultDiagnosticJob", "InstanceID", "DiskDefaultDiagnosticConcreteJobCapabilities", "InstanceID", "ManagedElement", "Capabilities"},
    {"", "ParentStoragePool", "ComputerSystem_Name", "ParentStoragePoolCapabilities", "SystemName", "ManagedElement", "Capabilities"},
    {"", "SupportService", "SystemName", "SupportServiceCapabilities", "InstanceID", "ManagedElement", "Capabilities"},
    {"", "IntegratedRAIDController", "Name", "SpareConfigurationCapabilities", "Name", "ManagedElement", "Capabilities"},
    {"", "InitiatorTargetChip", "Tag", "PhysicalAssetCapabilities", "InstanceID", "ManagedElement", "Capabilities"},
};
static_assert(std::size(ELEMENT_CAPABILITIES_ROWS) == 38, "ElementCapabilities files 38 rows");

constexpr DefaultAssociationRow ELEMENT_SOFTWARE_IDENTITY_ROWS[] = {
    {"", "ControllerFirmwareIdentity", "ComputerSystem_Name", "QuorvanHBA", "Name", "Antecedent", "Dependent"},
    {"", "ControllerBIOSIdentity", "ComputerSystem_Name", "QuorvanHBA", "Name", "Antecedent", "Dependent"},
    {"", "DriverIdentity", "ComputerSystem_Name", "QuorvanHBA", "Name", "Antecedent", "Dependent"},
    {"", "DriveFirmwareIdentity", "InstanceID", "DiskDrive", "Tag", "Antecedent", "Dependent"},
    {"", "SelfCheckIdentity", "InstanceID", "SelfCheckTest", "Name", "Antecedent", "Dependent"},
    {"", "SoftwareIdentity", "InstanceID", "RegisteredProfile", "InstanceID", "Antecedent", "Dependent"},
    {"", "FirmwarePackageIdentity", "SystemName", "QuorvanHBA", "Name", "Antecedent", "Dependent"},
    {"", "ControllerFirmwareIdentity", "ComputerSystem_Name", "IntegratedRAIDController", "Name", "Antecedent", "Dependent"},
    {"", "ControllerBIOSIdentity", "ComputerSystem_Name", "IntegratedRAIDController", "Name", "Antecedent", "Dependent"},
    {"", "DriverIdentity", "ComputerSystem_Name", "IntegratedRAIDController", "Name", "Antecedent", "Dependent"},
    {"", "ControllerFirmwareIdentity", "ComputerSystem_Name", "InitiatorTargetController", "Name", "Antecedent", "Dependent"},
    {"", "ControllerBIOSIdentity", "ComputerSystem_Name", "InitiatorTargetController", "Name", "Antecedent", "Dependent"},
    {"", "DriverIdentity", "ComputerSystem_Name", "InitiatorTargetController", "Name", "Antecedent", "Dependent"},
    {"", "BackplaneAppFirmwareIdentity", "InstanceID", "ServerBackplaneController", "Tag", "Antecedent", "Dependent"},
    {"", "BackplaneKernelFirmwareIdentity", "InstanceID", "ServerBackplaneController", "Tag", "Antecedent", "Dependent"},
    {"", "ESMFirmwareIdentity", "ESMDeviceID", "ESMController", "DeviceID", "Antecedent", "Dependent"},
    {"", "DiskDefaultDiagnosticIdentity", "InstanceID", "DiskDefaultDiagnostic", "SystemName", "Antecedent", "Dependent"},
    {"", "UEFIDriverIdentity", "ComputerSystem_Name", "QuorvanHBA", "Name", "Antecedent", "Dependent"},
};

constexpr DefaultAssociationRow ORDERED_COMPONENT_ROWS[] = {
    {"", "FirmwarePackageIdentity", "SystemIdentity", "ControllerBIOSIdentity", "SystemIdentity", "GroupComponent", "PartComponent"},
    {"", "FirmwarePackageIdentity", "SystemIdentity", "ControllerFirmwareIdentity", "SystemIdentity", "GroupComponent", "PartComponent"},
};

constexpr DefaultAssociationRow SETTINGS_TO_CAPABILITIES_ROWS[] = {
    {"", "ParentStoragePoolCapabilities", "InstanceID", "PottedStorageSetting", "StorageCapabilities_InstanceID", "Antecedent", "Dependent"},
    {"", "StoragePoolCapabilities", "StorageSetting_InstanceID", "PottedStorageSetting", "InstanceID", "Antecedent", "Dependent"},
    {"", "IntegratedParentStoragePoolCapabilities", "InstanceID", "PottedStorageSetting", "SystemName", "Antecedent", "Dependent"},
};

constexpr DefaultAssociationRow ELEMENT_SETTING_DATA_ROWS[] = {
    {"", "SelfCheckTest", "Name", "SelfCheckSettings", "Name", "ManagedElement", "SettingData"},
    {"", "StorageVolume", "DeviceID", "StorageVolumeSetting", "StorageVolume_DeviceID", "ManagedElement", "SettingData"},
    {"", "StorageVolume", "DeviceID", "ErasureSetting", "StorageVolume_DeviceID", "ManagedElement", "SettingData"},
    {"", "DiskExtent", "DeviceID", "ErasureSetting", "DiskExtent_DeviceID", "ManagedElement", "SettingData"},
};

constexpr DefaultAssociationRow AVAILABLE_DIAGNOSTIC_SERVICE_ROWS[] = {
    {"", "QuorvanHBA", "Name", "SelfCheckTest", "SystemName", "UserOfService", "ServiceProvided"},
    {"", "DiskDrive", "AffectedElement", "DiskDefaultDiagnostic", "SystemName", "UserOfService", "ServiceProvided"},
};

constexpr DefaultAssociationRow PROTOCOL_CONTROLLER_FOR_UNIT_ROWS[] = {
    {"", "SCSIProtocolController", "SystemName", "StorageVolume", "SystemName", "Antecedent", "Dependent"},
};

constexpr DefaultAssociationRow MEDIA_PRESENT_ROWS[] = {
    {"", "DiskDrive", "Tag", "DiskExtent", "Tag", "Antecedent", "Dependent"},
};

constexpr DefaultAssociationRow IS_SPARE_ROWS[] = {
    {"", "DiskExtent", "SpareRedundancySet_InstanceID", "StorageRedundancySet", "OtherInstanceId", "Antecedent", "Dependent"},
};

// The second row ties the extent of the drive a copyback reads from; without it the source half
// of ElementEffects could never be reported.
constexpr DefaultAssociationRow AFFECTED_COPYBACK_DRIVES_ROWS[] = {
    {"", "DiskExtent", "AffectedComponent", "CopybackJob", "DestDrive", "AffectedElement", "AffectingElement"},
    {"", "DiskExtent", "AffectedComponent", "CopybackJob", "SourceDrive", "AffectedElement", "AffectingElement"},
};

constexpr CimExceptionStep CONVERT = CimExceptionStep::CONVERT;
constexpr GetInstanceShape A = GetInstanceShape::A;
constexpr GetInstanceShape B = GetInstanceShape::B;

template <std::size_t N>
constexpr MemberShape member(const char* providerClass, const char* word, const DefaultAssociationRow (&rows)[N],
                             GetInstanceShape get, const char* getName) {
    return memberShape(providerClass, word, rows, get, getName, CONVERT);
}

constexpr MemberShape ELEMENT_CAPABILITIES = member("ElementCapabilitiesProvider", "ElementCapabilities",
                                                    ELEMENT_CAPABILITIES_ROWS, B, "getInstances");
constexpr MemberShape ELEMENT_SOFTWARE_IDENTITY = member("ElementSoftwareIdentityProvider", "ElementSoftwareIdentity",
                                                         ELEMENT_SOFTWARE_IDENTITY_ROWS, A, "getInstance");
constexpr MemberShape ORDERED_COMPONENT = member("OrderedComponentProvider", "OrderedComponent",
                                                 ORDERED_COMPONENT_ROWS, A, "getInstance");
constexpr MemberShape SETTINGS_TO_CAPABILITIES =
    member("StorageSettingsAssociatedToCapabilitiesProvider", "StorageSettingsAssociatedToCapabilities",
           SETTINGS_TO_CAPABILITIES_ROWS, A, "getInstance");
constexpr MemberShape ELEMENT_SETTING_DATA = member("ElementSettingDataProvider", "ElementSettingData",
                                                    ELEMENT_SETTING_DATA_ROWS, B, "getInstances");
constexpr MemberShape AVAILABLE_DIAGNOSTIC_SERVICE =
    member("AvailableDiagnosticServiceProvider", "AvailableDiagnosticService", AVAILABLE_DIAGNOSTIC_SERVICE_ROWS, B,
           "getInstance");
constexpr MemberShape PROTOCOL_CONTROLLER_FOR_UNIT =
    member("ProtocolControllerForUnitProvider", "ProtocolControllerForUnit", PROTOCOL_CONTROLLER_FOR_UNIT_ROWS, A,
           "getInstance");
constexpr MemberShape MEDIA_PRESENT = member("MediaPresentProvider", "MediaPresent", MEDIA_PRESENT_ROWS, B,
                                             "getInstances");
constexpr MemberShape IS_SPARE = member("IsSpareProvider", "IsSpare", IS_SPARE_ROWS, A, "getInstance");
constexpr MemberShape AFFECTED_COPYBACK_DRIVES = member("AffectedCopybackDrivesProvider", "AffectedCopybackDrives",
                                                        AFFECTED_COPYBACK_DRIVES_ROWS, A, "getInstance");

bool contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

} // namespace

// ---------------------------------------------------------------- ElementCapabilities

ElementCapabilitiesProvider::ElementCapabilitiesProvider(ProviderFacade* dispatcher)
    : SpecificAssociationProvider(dispatcher, ELEMENT_CAPABILITIES) {}

void ElementCapabilitiesProvider::addOwnProperties(CimInstance&, CimPropertyMap& properties) {
    // 3 is "Current" in the value map of Characteristics: these are the element's current
    // capabilities, never its defaults.
    properties.emplace("Characteristics", CimValue(std::vector<std::string>{"3"}, cim::adap::UINT16));
}

// ---------------------------------------------------------------- ElementSoftwareIdentity

ElementSoftwareIdentityProvider::ElementSoftwareIdentityProvider(ProviderFacade* dispatcher)
    : SpecificAssociationProvider(dispatcher, ELEMENT_SOFTWARE_IDENTITY) {}

void ElementSoftwareIdentityProvider::addOwnProperties(CimInstance& instance, CimPropertyMap& properties) {
    std::unique_ptr<CimInstance> antecedent;
    std::unique_ptr<CimInstance> dependent;
    fetchEnds(instance, antecedent, dependent);
    std::string const identity = antecedent->getClassName();
    if (contains(dependent->getClassName(), "QuorvanHBA") &&
        (contains(identity, "ControllerFirmwareIdentity") || contains(identity, "ControllerBIOSIdentity") ||
         contains(identity, "DriverIdentity")))
        putProperty(properties, "UpgradeCondition", CONDITION_OWNER_UPGRADEABLE, cim::adap::UINT16);
}

// ---------------------------------------------------------------- OrderedComponent

OrderedComponentProvider::OrderedComponentProvider(ProviderFacade* dispatcher)
    : SpecificAssociationProvider(dispatcher, ORDERED_COMPONENT) {}

void OrderedComponentProvider::addOwnProperties(CimInstance&, CimPropertyMap& properties) {
    putProperty(properties, "AssignedSequence", ZERO, cim::adap::UINT64);
}

// ---------------------------------------------------------------- settings

StorageSettingsAssociatedToCapabilitiesProvider::StorageSettingsAssociatedToCapabilitiesProvider(
    ProviderFacade* dispatcher)
    : SpecificAssociationProvider(dispatcher, SETTINGS_TO_CAPABILITIES) {}

void StorageSettingsAssociatedToCapabilitiesProvider::addOwnProperties(CimInstance& instance,
                                                                        CimPropertyMap& properties) {
    std::string const name = loggerName("addClassSpecificAttributes");
    std::unique_ptr<CimInstance> capabilities;
    std::unique_ptr<CimInstance> setting;
    fetchEnds(instance, capabilities, setting);
    CimValue const elementName = setting->getProperty("ElementName");
    env::Trace::traceDebugFormat("%s:   got ElementName property = %s", name.c_str(),
                                 elementName.toStr(false).c_str());
    std::string const settingName = elementName.getValue();
    // A concrete pool's capabilities name their one setting themselves, so that setting is their
    // default; parent pool capabilities default to RAID 5.
    std::string const defaultName =
        contains(capabilities->getClassName(), "_StoragePoolCapabilities") ? settingName : "RAID5";
    putProperty(properties, "DefaultSetting",
                settingName == defaultName ? cim::adap::BOOLEAN_TRUE : cim::adap::BOOLEAN_FALSE,
                cim::adap::BOOLEAN);
}

ElementSettingDataProvider::ElementSettingDataProvider(ProviderFacade* dispatcher)
    : SpecificAssociationProvider(dispatcher, ELEMENT_SETTING_DATA) {}

void ElementSettingDataProvider::addOwnProperties(CimInstance& instance, CimPropertyMap& properties) {
    std::unique_ptr<CimInstance> element;
    std::unique_ptr<CimInstance> setting;
    fetchEnds(instance, element, setting);
    if (!contains(element->getClassName(), "SelfCheckTest"))
        return;
    std::string const testName = element->getProperty("Name").getValue();
    std::string const settingId = setting->getProperty("InstanceID").getValue();
    // 1: the test's default settings (named after the test), 2: any other settings of it.
    putProperty(properties, PROPERTY_ISDEFAULT, settingId == testName + "_SelfCheck" ? "1" : "2",
                cim::adap::UINT16);
}

// ---------------------------------------------------------------- AvailableDiagnosticService

AvailableDiagnosticServiceProvider::AvailableDiagnosticServiceProvider(ProviderFacade* dispatcher)
    : SpecificAssociationProvider(dispatcher, AVAILABLE_DIAGNOSTIC_SERVICE) {}

void AvailableDiagnosticServiceProvider::addOwnProperties(CimInstance&, CimPropertyMap& properties) {
    putProperty(properties, PROPERTY_ESTIMATEDDURATIONOFSERVICE, "0", cim::adap::UINT16);
    putProperty(properties, PROPERTY_ISEXCLUSIVEFORME, cim::adap::BOOLEAN_TRUE, cim::adap::BOOLEAN);
}

// ---------------------------------------------------------------- ProtocolControllerForUnit

ProtocolControllerForUnitProvider::ProtocolControllerForUnitProvider(ProviderFacade* dispatcher)
    : SpecificAssociationProvider(dispatcher, PROTOCOL_CONTROLLER_FOR_UNIT) {}

void ProtocolControllerForUnitProvider::addOwnProperties(CimInstance&, CimPropertyMap& properties) {
    putProperty(properties, "DeviceNumber", "2D0", cim::adap::STRING);
    putProperty(properties, "DeviceAccess", TWO, cim::adap::UINT16);
}

// ---------------------------------------------------------------- MediaPresent

MediaPresentProvider::MediaPresentProvider(ProviderFacade* dispatcher)
    : SpecificAssociationProvider(dispatcher, MEDIA_PRESENT) {}

void MediaPresentProvider::addOwnProperties(CimInstance&, CimPropertyMap& properties) {
    putProperty(properties, PROPERTY_FIXEDMEDIA, cim::adap::BOOLEAN_TRUE, cim::adap::BOOLEAN);
}

// ---------------------------------------------------------------- spares and copyback

IsSpareProvider::IsSpareProvider(ProviderFacade* dispatcher) : SpecificAssociationProvider(dispatcher, IS_SPARE) {}

void IsSpareProvider::addOwnProperties(CimInstance&, CimPropertyMap& properties) {
    // 2: cold standby, and failover by hand.
    putProperty(properties, "SpareStatus", "2", cim::adap::UINT16);
    putProperty(properties, "FailoverSupported", "2", cim::adap::UINT16);
}

AffectedCopybackDrivesProvider::AffectedCopybackDrivesProvider(ProviderFacade* dispatcher)
    : SpecificAssociationProvider(dispatcher, AFFECTED_COPYBACK_DRIVES) {}

namespace {

// Both rows pair the same two classes, so each pair comes once per row: the first of every
// association path is kept.
std::unique_ptr<CimInstances> firstOfEachPath(std::unique_ptr<CimInstances> all) {
    env::FunctionLogger fl("AffectedCopybackDrivesProvider::enumerateInstances");
    return cimBoundary(QVK_CALL_SITE(fl.name()), CONVERT, [&]() {
        auto unique = std::make_unique<CimInstances>();
        std::set<std::string> seen;
        for (auto& instance : *all)
            if (seen.insert(instance->getObjectPath().toStr(false)).second)
                unique->push_back(std::move(instance));
        return unique;
    });
}

} // namespace

std::unique_ptr<CimInstances> AffectedCopybackDrivesProvider::enumerateInstances(const CimObjectPath& path) {
    return firstOfEachPath(SpecificAssociationProvider::enumerateInstances(path));
}

std::unique_ptr<CimInstances> AffectedCopybackDrivesProvider::instancesForRoot(const CimObjectPath& rootPath,
                                                                              const CimObjectPath& assocClass,
                                                                              const std::string& role) {
    return firstOfEachPath(SpecificAssociationProvider::instancesForRoot(rootPath, assocClass, role));
}

void AffectedCopybackDrivesProvider::addOwnProperties(CimInstance& instance, CimPropertyMap& properties) {
    std::unique_ptr<CimInstance> extent;
    std::unique_ptr<CimInstance> job;
    fetchEnds(instance, extent, job);
    std::string const source = job->getProperty("SourceDrive").getValue();
    std::string const destination = job->getProperty("DestDrive").getValue();
    std::string const drive = extent->getProperty("AffectedComponent").getValue();
    CimValue effects;
    // 5: the extent is read from (the copy's source), 6: written to (its destination).
    if (source == drive)
        effects.addValue("5", cim::adap::UINT16);
    if (destination == drive)
        effects.addValue("6", cim::adap::UINT16);
    // Texts that differ in letter case only pair, but name neither end exactly: no effect is known.
    if (!effects.isNul())
        properties.emplace("ElementEffects", effects);
}

// ---------------------------------------------------------------- SCSIInitiatorTargetLogicalUnitPath

SCSIInitiatorTargetLogicalUnitPathProvider::SCSIInitiatorTargetLogicalUnitPathProvider(ProviderFacade* dispatcher)
    : TernaryAssociationProvider(dispatcher) {
    populateXRefTable();
}

SCSIInitiatorTargetLogicalUnitPathProvider::~SCSIInitiatorTargetLogicalUnitPathProvider() = default;

void SCSIInitiatorTargetLogicalUnitPathProvider::populateXRefTable() {
    addToXRefTable("", CimObjectPath("DAPort"), "SystemName", CimObjectPath("StorageVolume"), "DeviceID",
                   CimObjectPath("DiskPartition"), "StorageVolume_DeviceID", "Initiator", "Target", "LogicalUnit");
}

std::string SCSIInitiatorTargetLogicalUnitPathProvider::getCreationClassName() {
    return env::VENDOR_STRING + UNDERSCORE + "SCSIInitiatorTargetLogicalUnitPath";
}

std::unique_ptr<CimInstances> SCSIInitiatorTargetLogicalUnitPathProvider::enumerateInstances(
    const CimObjectPath& path) {
    env::FunctionLogger fl("ScsiInitiatorTargetLogicalUnitPath::enumerateInstances");
    return cimBoundary(QVK_CALL_SITE(fl.name()), CONVERT, [&]() {
        std::unique_ptr<CimInstances> instances =
            TernaryAssociationProvider::getBaseInstances(path, m_XRefTable);
        QVK_VERIFY(instances != nullptr, fl.name(), "Invalid instances pointer");
        for (auto& instance : *instances)
            addClassSpecificAttributes(instance);
        return instances;
    });
}

std::unique_ptr<CimInstance> SCSIInitiatorTargetLogicalUnitPathProvider::getInstance(const CimObjectPath& path) {
    env::FunctionLogger fl("ScsiInitiatorTargetLogicalUnitPath::getInstance");
    return cimBoundary(QVK_CALL_SITE(fl.name()), CimExceptionStep::TRACE_AND_RETHROW,
                       [&]() -> std::unique_ptr<CimInstance> {
        env::Trace::traceDebugFormat("%s:   Input path = %s", fl.name(), pathText(path).c_str());
        std::unique_ptr<cim::adap::CimTernaryAssociationInstance> assoc = associationInstanceFromPath(path);
        if (assoc == nullptr) {
            env::Trace::traceErrorFormat("%s: associationInstanceFromPath returned NULL", fl.name());
            return nullptr;
        }
        std::unique_ptr<CimInstance> initiator;
        std::unique_ptr<CimInstance> target;
        std::unique_ptr<CimInstance> logicalUnit;
        getAssociationInstanceData(assoc.get(), initiator, target, logicalUnit);
        if (!isInstancePairAssociated("", initiator.get(), target.get(), logicalUnit.get()))
            return nullptr;
        std::unique_ptr<CimInstance> result = std::move(assoc);
        addClassSpecificAttributes(result);
        return result;
    });
}

std::unique_ptr<CimInstances> SCSIInitiatorTargetLogicalUnitPathProvider::instancesForRoot(
    const CimObjectPath& rootPath, const CimObjectPath& assocClass, const std::string&) {
    env::FunctionLogger fl("ScsiInitiatorTargetLogicalUnitPath::enumerateInstances");
    return cimBoundary(QVK_CALL_SITE(fl.name()), CONVERT, [&]() {
        std::unique_ptr<CimInstances> instances = instancesKeyedFromRoot(rootPath, assocClass);
        QVK_VERIFY(instances != nullptr, fl.name(), "Invalid instances pointer");
        for (auto& instance : *instances)
            addClassSpecificAttributes(instance);
        return instances;
    });
}

void SCSIInitiatorTargetLogicalUnitPathProvider::addClassSpecificAttributes(std::unique_ptr<CimInstance>&) {
    env::FunctionLogger fl("ScsiInitiatorTargetLogicalUnitPath::addClassSpecificAttributes");
}

} // namespace cim::prov::smi13::dod::association
