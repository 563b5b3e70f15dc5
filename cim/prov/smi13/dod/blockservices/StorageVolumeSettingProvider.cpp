#include "cim/prov/smi13/dod/blockservices/StorageVolumeSettingProvider.h"

#include "cim/prov/ProviderFacade.h"
#include "cim/prov/smi13/DodConstant.h"
#include "cim/prov/smi13/dod/blockservices/VolumeSupport.h"
#include "cim/prov/smi13/dod/diskdrivelite/DriveSupport.h"
#include "env/Constants.h"
#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/Trace.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/VirtualDisk.h"

#include <algorithm>
#include <typeinfo>

namespace cim::prov::smi13::dod::blockservices {

// Texts of this class only.
namespace settingtext {
const char* const RAID_0_STRING = "RAID 0";
const char* const RAID_1_STRING = "RAID 1";
const char* const RAID_5_STRING = "RAID 5";
const char* const RAID_6_STRING = "RAID 6";
const char* const RAID_10_STRING = "RAID 10";
const char* const RAID_50_STRING = "RAID 50";
const char* const RAID_60_STRING = "RAID 60";
const char* const RAID_1E_STRING = "RAID 1E";
const char* const STORAGE_VOLUME_CLASS = "QVK_StorageVolume";
} // namespace settingtext

namespace kit = cim::prov::kit;

namespace {

using cim::adap::CimValue;

cim::prov::InstanceProvider* volumeProvider(cim::prov::ProviderFacade* facade, const char* context) {
    return instanceProviderFor(facade, settingtext::STORAGE_VOLUME_CLASS, context, "StorageVolume provider not found");
}

// The volume, its controller object and its Controller inventory record, each checked.
struct VolumeParts {
    vxk::dtype::VirtualDisk* volume;
    vxk::dtype::InternalController* controller;
    vxk::dtype::Controller* inventory;
};

VolumeParts partsOf(fwk::dtype::RepositoryObject* object, const char* context, const char* controllerMessage) {
    QVK_VERIFY(object != nullptr, context, "Repository object is NULL");
    auto* volume = dynamic_cast<vxk::dtype::VirtualDisk*>(object);
    QVK_VERIFY(volume != nullptr, context, "VirtualDisk object is NULL");
    vxk::dtype::InternalController* controller = diskdrivelite::controllerOf(volume, context, controllerMessage);
    vxk::dtype::Controller* inventory = inventoryOf(controller);
    QVK_VERIFY(inventory != nullptr, context, "controller Object is NULL");
    return {volume, controller, inventory};
}

// An InstanceID is read up to its first "_" (the SystemName) and the text after it; an absent
// key fails as an unchecked read does, a text without "_" names nothing.
const kit::KeyCodec VOLUME_SETTING_KEY{"InstanceID", kit::KeyForm::FIRST_UNDERSCORE, "", kit::SILENT_REFUSAL};

// A text member, shown as it is.
kit::Reader<VolumeSetting> settingText(std::string VolumeSetting::*member) {
    return [member](const VolumeSetting& v) -> kit::Value { return v.*member; };
}
// A cache usage, on the card library's controllers only.
kit::Reader<VolumeSetting> settingCacheUsage(std::string CacheUsages::*member) {
    return [member](const VolumeSetting& v) -> kit::Value {
        return v.cacheUsages ? kit::Value((*v.cacheUsages).*member) : kit::Value();
    };
}
// A fixed value the card library's controllers show.
kit::Reader<VolumeSetting> settingOfCardLibrary(const char* text) {
    return [text](const VolumeSetting& v) -> kit::Value { return v.cacheUsages ? kit::Value(text) : kit::Value(); };
}

// clang-format off
const kit::PropertyRow<VolumeSetting> VOLUME_SETTING_KEYS[] = {
    {"InstanceID",             cim::adap::STRING,  settingText(&VolumeSetting::instanceId)},
};
const kit::PropertyRow<VolumeSetting> VOLUME_SETTING_PROPERTIES[] = {
    {"Encryption",             cim::adap::UINT16,  [](const VolumeSetting& v) -> kit::Value { return v.encryption; }},
    {"PIType",                 cim::adap::UINT32,  [](const VolumeSetting& v) -> kit::Value { return v.piType; }},
    {"ElementName",            cim::adap::STRING,  settingText(&VolumeSetting::levelName)},
    {"NoSinglePointOfFailure", cim::adap::BOOLEAN, [](const VolumeSetting& v) -> kit::Value {
         return kit::boolean(v.levelName != settingtext::RAID_0_STRING); }},
    {"DataRedundancyGoal",     cim::adap::UINT16,  settingText(&VolumeSetting::dataRedundancy)},
    {"DataRedundancyMax",      cim::adap::UINT16,  settingText(&VolumeSetting::dataRedundancy)},
    {"DataRedundancyMin",      cim::adap::UINT16,  settingText(&VolumeSetting::dataRedundancy)},
    {"PackageRedundancyGoal",  cim::adap::UINT16,  settingText(&VolumeSetting::packageRedundancy)},
    {"PackageRedundancyMax",   cim::adap::UINT16,  settingText(&VolumeSetting::packageRedundancy)},
    {"PackageRedundancyMin",   cim::adap::UINT16,  settingText(&VolumeSetting::packageRedundancy)},
    {"UserDataStripeDepth",    cim::adap::UINT64,  settingText(&VolumeSetting::stripeDepth)},
    {"UserDataStripeDepthMax", cim::adap::UINT64,  settingText(&VolumeSetting::stripeDepth)},
    {"UserDataStripeDepthMin", cim::adap::UINT64,  settingText(&VolumeSetting::stripeDepth)},
    {"StorageVolume_DeviceID", cim::adap::STRING,  settingText(&VolumeSetting::volumeDeviceId)},
    {"ChangeableType",         cim::adap::UINT16,  kit::constant("0")},
    {"ExtentStripeLength",     cim::adap::UINT16,  settingText(&VolumeSetting::stripeLength)},
    {"ExtentStripeLengthMax",  cim::adap::UINT16,  settingText(&VolumeSetting::stripeLength)},
    {"ExtentStripeLengthMin",  cim::adap::UINT16,  settingText(&VolumeSetting::stripeLength)},
    {"CurrentCachePolicy",     cim::adap::STRING,  settingText(&VolumeSetting::currentCache)},
    {"CacheUsage",             cim::adap::UINT16,  settingCacheUsage(&CacheUsages::cache)},
    {"WriteCacheUsage",        cim::adap::UINT16,  settingCacheUsage(&CacheUsages::write)},
    {"ReadCacheUsage",         cim::adap::UINT16,  settingCacheUsage(&CacheUsages::read)},
    {"DeltaReservationGoal",   cim::adap::UINT8,   settingOfCardLibrary("100")},
    {"DeltaReservationMax",    cim::adap::UINT8,   settingOfCardLibrary("100")},
    {"DeltaReservationMin",    cim::adap::UINT8,   settingOfCardLibrary("100")},
    {"ParityLayout",           cim::adap::UINT16,  settingOfCardLibrary("2")},
    {"DataRedundancyDefault",  cim::adap::UINT16,  settingOfCardLibrary("1")},
};
// clang-format on

const kit::ClassRows<VolumeSetting> VOLUME_SETTING_ROWS{"StorageVolumeSettingProvider", "StorageVolumeSetting",
                                                        VOLUME_SETTING_KEY, kit::rows(VOLUME_SETTING_KEYS),
                                                        kit::rows(VOLUME_SETTING_PROPERTIES)};

} // namespace

StorageVolumeSettingProvider::StorageVolumeSettingProvider(cim::prov::ProviderFacade* facade)
    : RowProvider(facade, VOLUME_SETTING_ROWS) {
    env::FunctionLogger fl("StorageVolumeSettingProvider::StorageVolumeSettingProvider");
}

StorageVolumeSettingProvider::~StorageVolumeSettingProvider() = default;

std::string StorageVolumeSettingProvider::getElementName(fwk::dtype::RepositoryObject* controller,
                                                         fwk::dtype::RepositoryObject* volume) {
    return volumeRaidLevelName(controller, volume, "StorageVolumeSettingProvider::getElementName",
                               {settingtext::RAID_0_STRING, settingtext::RAID_1_STRING, settingtext::RAID_5_STRING,
                                settingtext::RAID_6_STRING, settingtext::RAID_10_STRING, settingtext::RAID_50_STRING,
                                settingtext::RAID_60_STRING, settingtext::RAID_1E_STRING});
}

kit::ObjectList StorageVolumeSettingProvider::all() {
    return diskdrivelite::ownedList(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(vxk::dtype::VirtualDisk)));
}

kit::ObjectList StorageVolumeSettingProvider::byKey(const kit::ParsedKey& key) {
    std::string::size_type const underscore = key.tail.find('_');
    if (underscore == std::string::npos)
        return std::make_unique<fwk::rep::RepositoryObjectList>();
    std::string const& systemName = key.head;
    std::string const target = key.tail.substr(0, underscore);
    cim::prov::InstanceProvider* volumes =
        volumeProvider(getDispatcher(), "StorageVolumeSettingProvider::getMappedObjectList");
    cim::adap::CimObjectPath const volumePath(
        "", "", "", {{SYSTEMNAME, CimValue(systemName, cim::adap::STRING)},
                     {DEVICEID, CimValue(systemName + UNDERSCORE + target, cim::adap::STRING)}});
    return volumes->getMappedObjectList(&volumePath);
}

kit::ObjectList StorageVolumeSettingProvider::relatedBy(const std::string& property,
                                                       const std::vector<std::string>& values, const fwk::dtype::OID&) {
    if (cim::adap::toLowerAscii(property) != "storagevolume_deviceid")
        return nullptr;
    cim::prov::InstanceProvider* volumes =
        volumeProvider(getDispatcher(), "StorageVolumeSettingProvider::getMappedObjectList");
    auto found = std::make_unique<fwk::rep::RepositoryObjectList>();
    for (std::string const& value : values) {
        // "<SystemName>_<target>": the volume's own key.
        std::string::size_type const underscore = value.find('_');
        if (underscore == std::string::npos)
            continue;
        cim::adap::CimObjectPath const volumePath(
            "", "", "", {{SYSTEMNAME, CimValue(value.substr(0, underscore), cim::adap::STRING)},
                         {DEVICEID, CimValue(value, cim::adap::STRING)}});
        std::unique_ptr<fwk::rep::RepositoryObjectList> named = volumes->getMappedObjectList(&volumePath);
        if (named == nullptr)
            continue;
        for (fwk::dtype::RepositoryObject* volume : *named)
            if (std::find(found->begin(), found->end(), volume) == found->end())
                found->push_back(volume);
    }
    return found;
}

VolumeSetting StorageVolumeSettingProvider::keySnapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    char const* const step = "StorageVolumeSettingProvider::populateKeyAttributes";
    VolumeParts const parts = partsOf(object, step, "icObj Object is NULL");
    cim::adap::CimPropertyMap volumeKeys;
    volumeProvider(getDispatcher(), step)->populateKeyAttributes(volumeKeys, parts.volume);
    auto const deviceId = volumeKeys.find(DEVICEID);
    if (deviceId == volumeKeys.end())
        throw QVK_EXCEPTION(step, 1, "StorageVolume DeviceID not found");
    VolumeSetting setting;
    setting.instanceId = deviceId->second.getValue() + UNDERSCORE + getElementName(parts.inventory, parts.volume);
    return setting;
}

VolumeSetting StorageVolumeSettingProvider::snapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    char const* const step = "StorageVolumeSettingProvider::populateNonKeyAttributes";
    VolumeParts const parts = partsOf(object, step, "topLevelSystem NULL");
    vxk::dtype::VirtualDisk* volume = parts.volume;
    bool const qv = parts.controller->isQVController();
    VolumeSetting setting;
    if (qv) {
        long long const encryption = volume->getValueAttributeInt(vdattr::ENCRYPTION_TYPE);
        std::string value = NONE;
        if (encryption == 1 || encryption == 2)
            value = SECURE;
        else if (parts.inventory->getValueAttributeInt(ctrlattr::SUPPORT_SECURITY) != 0)
            value = READY;
        setting.encryption = value;
    }
    if (qv || parts.controller->isIR2CtrlTLS() || parts.controller->isIR3CtrlTLS())
        setting.piType = volume->getValueAttributeStr(vdattr::PI_TYPE);
    setting.levelName = getElementName(parts.inventory, volume);
    long long const level = volume->getValueAttributeInt(vdattr::PRL);
    setting.dataRedundancy = level == 1 || level == 18 ? "2" : "1";
    setting.packageRedundancy = level == 0 ? "0" : level == 6 ? "2" : "1";
    setting.stripeDepth = std::to_string(stripeBytesOfCode(volume->getValueAttributeInt(vdattr::STRIPE_SIZE)));
    vxk::dtype::InternalController* controller = diskdrivelite::controllerOf(volume, step, "icObj Object is NULL");
    setting.volumeDeviceId = controllerSasAddress(controller) + UNDERSCORE + volume->getValueAttributeStr(vdattr::TARGET_ID);
    setting.stripeLength = volume->getValueAttributeStr(vdattr::NUM_DRIVES);
    setting.currentCache = volume->getValueAttributeStr(vdattr::CURRENT_CACHE_POLICY);
    if (!qv)
        return setting;
    auto const policy = static_cast<std::int32_t>(volume->getValueAttributeInt(vdattr::DEFAULT_CACHE_POLICY));
    env::Trace::traceDebugFormat("%s -   cachePolicy: %d", step, policy);
    setting.cacheUsages = cacheUsagesOf(static_cast<std::uint32_t>(policy));
    return setting;
}

} // namespace cim::prov::smi13::dod::blockservices
