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
const char* const CURRENT_CACHE = "CurrentCachePolicy";
const char* const STORAGE_VOLUME_CLASS = "QVK_StorageVolume";
} // namespace settingtext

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
    diskdrivelite::ObjectList records = diskdrivelite::objectsWithInt(
        nullptr, controller->getControllerId(), diskdrivelite::ctrlattr::CONTROLLER_ID, typeid(vxk::dtype::Controller));
    auto* inventory = records->empty() ? nullptr : dynamic_cast<vxk::dtype::Controller*>(records->front());
    QVK_VERIFY(inventory != nullptr, context, "controller Object is NULL");
    return {volume, controller, inventory};
}

} // namespace

StorageVolumeSettingProvider::StorageVolumeSettingProvider(cim::prov::ProviderFacade* facade)
    : cim::prov::InstanceProvider(facade) {
    env::FunctionLogger fl("StorageVolumeSettingProvider::StorageVolumeSettingProvider");
}

StorageVolumeSettingProvider::~StorageVolumeSettingProvider() = default;

std::string StorageVolumeSettingProvider::getCreationClassName() {
    return env::VENDOR_STRING + UNDERSCORE + "StorageVolumeSetting";
}

std::string StorageVolumeSettingProvider::getElementName(fwk::dtype::RepositoryObject* controller,
                                                         fwk::dtype::RepositoryObject* volume) {
    return volumeRaidLevelName(controller, volume, "StorageVolumeSettingProvider::getElementName",
                               {settingtext::RAID_0_STRING, settingtext::RAID_1_STRING, settingtext::RAID_5_STRING,
                                settingtext::RAID_6_STRING, settingtext::RAID_10_STRING, settingtext::RAID_50_STRING,
                                settingtext::RAID_60_STRING, settingtext::RAID_1E_STRING});
}

std::unique_ptr<fwk::rep::RepositoryObjectList> StorageVolumeSettingProvider::getMappedObjectList(
    const cim::adap::CimObjectPath* path) {
    env::FunctionLogger fl("StorageVolumeSettingProvider::getMappedObjectList");
    if (path == nullptr)
        return diskdrivelite::ownedList(
            fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(vxk::dtype::VirtualDisk)));
    std::string rest = path->getKey(INSTANCEID).getValue();
    std::string::size_type underscore = rest.find('_');
    if (underscore == std::string::npos)
        return std::make_unique<fwk::rep::RepositoryObjectList>();
    std::string const systemName = rest.substr(0, underscore);
    rest.erase(0, underscore + 1);
    underscore = rest.find('_');
    if (underscore == std::string::npos)
        return std::make_unique<fwk::rep::RepositoryObjectList>();
    std::string const target = rest.substr(0, underscore);
    cim::prov::InstanceProvider* volumes = volumeProvider(getDispatcher(), fl.name());
    cim::adap::CimObjectPath const volumePath(
        "", "", "", {{SYSTEMNAME, CimValue(systemName, cim::adap::STRING)},
                     {DEVICEID, CimValue(systemName + UNDERSCORE + target, cim::adap::STRING)}});
    return volumes->getMappedObjectList(&volumePath);
}

void StorageVolumeSettingProvider::populateKeyAttributes(cim::adap::CimPropertyMap& properties,
                                                         fwk::dtype::RepositoryObject* object) {
    env::FunctionLogger fl("StorageVolumeSettingProvider::populateKeyAttributes");
    VolumeParts const parts = partsOf(object, fl.name(), "icObj Object is NULL");
    cim::adap::CimPropertyMap volumeKeys;
    volumeProvider(getDispatcher(), fl.name())->populateKeyAttributes(volumeKeys, parts.volume);
    auto const deviceId = volumeKeys.find(DEVICEID);
    if (deviceId == volumeKeys.end())
        throw QVK_EXCEPTION(fl.name(), 1, "StorageVolume DeviceID not found");
    properties.emplace(INSTANCEID, CimValue(deviceId->second.getValue() + UNDERSCORE +
                                                getElementName(parts.inventory, parts.volume),
                                            cim::adap::STRING));
}

void StorageVolumeSettingProvider::populateNonKeyAttributes(cim::adap::CimPropertyMap& properties,
                                                            fwk::dtype::RepositoryObject* object) {
    env::FunctionLogger fl("StorageVolumeSettingProvider::populateNonKeyAttributes");
    VolumeParts const parts = partsOf(object, fl.name(), "topLevelSystem NULL");
    vxk::dtype::VirtualDisk* volume = parts.volume;
    bool const qv = parts.controller->isQVController();
    auto put = [&properties](const std::string& name, const std::string& value, cim::adap::CimValueType type) {
        properties.emplace(name, CimValue(value, type));
    };
    if (qv) {
        long long const encryption = volume->getValueAttributeInt(vdattr::ENCRYPTION_TYPE);
        std::string value = NONE;
        if (encryption == 1 || encryption == 2)
            value = SECURE;
        else if (parts.inventory->getValueAttributeInt(vctrlattr::SUPPORT_SECURITY) != 0)
            value = READY;
        put("Encryption", value, cim::adap::UINT16);
    }
    if (qv || parts.controller->isIR2CtrlTLS() || parts.controller->isIR3CtrlTLS())
        put("PIType", volume->getValueAttributeStr(vdattr::PI_TYPE), cim::adap::UINT32);
    std::string const name = getElementName(parts.inventory, volume);
    put(ELEMENTNAME, name, cim::adap::STRING);
    put(NOSINGLEPOINTOFFAILURE, name == settingtext::RAID_0_STRING ? cim::adap::BOOLEAN_FALSE : cim::adap::BOOLEAN_TRUE,
        cim::adap::BOOLEAN);
    long long const level = volume->getValueAttributeInt(vdattr::PRL);
    std::string const data = level == 1 || level == 18 ? "2" : "1";
    std::string const package = level == 0 ? "0" : level == 6 ? "2" : "1";
    for (const std::string* n : {&DATAREDUNDANCYGOAL, &DATAREDUNDANCYMAX, &DATAREDUNDANCYMIN})
        put(*n, data, cim::adap::UINT16);
    for (const std::string* n : {&PACKAGEREDUNDANCYGOAL, &PACKAGEREDUNDANCYMAX, &PACKAGEREDUNDANCYMIN})
        put(*n, package, cim::adap::UINT16);
    std::string const depth = std::to_string(stripeBytesOfCode(volume->getValueAttributeInt(vdattr::STRIPE_SIZE)));
    for (const std::string* n : {&USERDATASTRIPEDEPTH, &USERDATASTRIPEDEPTHMAX, &USERDATASTRIPEDEPTHMIN})
        put(*n, depth, cim::adap::UINT64);
    vxk::dtype::InternalController* controller = diskdrivelite::controllerOf(volume, fl.name(), "icObj Object is NULL");
    put(STORAGEVOLUMEDEVICEID,
        controllerSasAddress(controller) + UNDERSCORE +
            volume->getValueAttributeStr(vdattr::TARGET_ID),
        cim::adap::STRING);
    put(CHANGEABLETYPE, "0", cim::adap::UINT16);
    std::string const drives = volume->getValueAttributeStr(vdattr::NUM_DRIVES);
    for (const std::string* n : {&EXTENTSTRIPELENGTH, &EXTENTSTRIPELENGTHMAX, &EXTENTSTRIPELENGTHMIN})
        put(*n, drives, cim::adap::UINT16);
    put(settingtext::CURRENT_CACHE, volume->getValueAttributeStr(vdattr::CURRENT_CACHE_POLICY), cim::adap::STRING);
    if (!qv)
        return;
    auto const policy = static_cast<std::int32_t>(volume->getValueAttributeInt(vdattr::DEFAULT_CACHE_POLICY));
    env::Trace::traceDebugFormat("%s -   cachePolicy: %d", fl.name(), policy);
    CacheUsages const usages = cacheUsagesOf(static_cast<std::uint32_t>(policy));
    put(CACHEUSAGE, usages.cache, cim::adap::UINT16);
    put(WRITECACHEUSAGE, usages.write, cim::adap::UINT16);
    put(READCACHEUSAGE, usages.read, cim::adap::UINT16);
    for (const std::string* n : {&DELTARESERVATIONGOAL, &DELTARESERVATIONMAX, &DELTARESERVATIONMIN})
        put(*n, "100", cim::adap::UINT8);
    put(PARITYLAYOUT, "2", cim::adap::UINT16);
    put(DATAREDUNDANCYDEFAULT, "1", cim::adap::UINT16);
}

} // namespace cim::prov::smi13::dod::blockservices
