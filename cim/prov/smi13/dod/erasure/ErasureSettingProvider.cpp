/*
 * Turns virtual disks and physical drives of the repository into erasure setting objects, made
 * afresh for each lookup. The listings take every element in reach, relatedBy narrows the elements
 * by the numbers its values end in, and byKey cuts the controller address and element id out of
 * the InstanceID text. All of them end in volumeErasureSetting or driveErasureSetting, so a
 * setting carries the same texts however it was found. The property rows then read the finished
 * view and nothing from the repository.
 */
#include "cim/prov/smi13/dod/erasure/ErasureSettingProvider.h"

#include "cim/prov/smi13/dod/base/ControllerQuery.h"
#include "cim/prov/smi13/dod/diskdrivelite/DriveSupport.h"
#include "env/FunctionLogger.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/dtype/PhysicalDriveAttributes.h"
#include "vxk/dtype/VirtualDisk.h"
#include "vxk/dtype/VirtualDiskAttributes.h"

#include <algorithm>
#include <set>
#include <typeinfo>
#include <utility>
#include <vector>

namespace cim::prov::smi13::dod::erasure {

namespace {

namespace kit = cim::prov::kit;
using namespace cim::prov::kit::types;

// Names the step in failed checks of the listings, of relatedBy and of byKey alike, so a message
// with this name doesn't tell which of them ran.
constexpr char ERASURE_SETTING_LOOKUP_STEP[] = "ErasureSettingProvider::getMappedObjectList";
// Written into a volume's ElementName and searched for again in byKey, so the two uses must stay
// the same text. Drives need no such mark: a key without this one is read as a drive's.
constexpr char ERASURE_SETTING_VOLUME_MARK[] = "Setting for Volume";

const kit::KeyCodec ERASURE_SETTING_KEY{"InstanceID", kit::KeyForm::TEXT, "", kit::SILENT_REFUSAL};

// clang-format off
const kit::PropertyRow<ErasureSettingView> ERASURE_SETTING_KEYS[] = {
    {"InstanceID", STRING, [](const ErasureSettingView& v) -> kit::Value { return v.sas + "_" + v.elementName; }},
};
// StorageVolume_DeviceID carries the SAS prefix for both kinds and DiskExtent_DeviceID for
// neither, so a drive setting shows "<SAS>_NA" in the first and a volume setting plain "NA" in the
// second. relatedBy rebuilds both texts to compare them, so a change of format here has to be made
// there too.
const kit::PropertyRow<ErasureSettingView> ERASURE_SETTING_PROPERTIES[] = {
    {"ElementName",            STRING,  [](const ErasureSettingView& v) -> kit::Value { return v.elementName; }},
    {"ErasureMethod",          STRING,  kit::constant("write zeros")},
    {"EraseOnReturnToPool",    BOOLEAN, kit::constant("FALSE")},
    {"StorageVolume_DeviceID", STRING,  [](const ErasureSettingView& v) -> kit::Value { return v.sas + "_" + v.volumeDeviceId; }},
    {"DiskExtent_DeviceID",    STRING,  [](const ErasureSettingView& v) -> kit::Value { return v.diskExtentDeviceId; }},
};
// clang-format on

const kit::ClassRows<ErasureSettingView> ERASURE_SETTING_ROWS{"ErasureSettingProvider", "ErasureSetting",
                                                              ERASURE_SETTING_KEY, kit::rows(ERASURE_SETTING_KEYS),
                                                              kit::rows(ERASURE_SETTING_PROPERTIES)};

// The controller object of an element; another top-level system fails the check `message`.
vxk::dtype::InternalController* erasureElementController(fwk::dtype::RepositoryObject* element, const char* step,
                                                         const char* message) {
    // The cast gives null for an element without a top-level system as well as for one under
    // another type of system, so both cases end in the same message.
    auto* root = dynamic_cast<vxk::dtype::InternalController*>(element->getTopLevelSystem());
    QVK_VERIFY(root != nullptr, step, message);
    return root;
}

// With address "S1" and target id "3" the ElementName is "Setting for Volume_3", the InstanceID
// "S1_Setting for Volume_3" and the StorageVolume_DeviceID "S1_3".
ErasureSettingView volumeErasureSetting(fwk::dtype::RepositoryObject* volume, const std::string& sas) {
    ErasureSettingView v;
    v.sas = sas;
    std::string const target = volume->getValueAttributeStr(vxk::dtype::vdattr::TARGET_ID);
    v.diskExtentDeviceId = "NA";
    v.volumeDeviceId = target;
    v.elementName = std::string(ERASURE_SETTING_VOLUME_MARK) + "_" + target;
    return v;
}

// Enclosure 252 and device 8 give the extent "252_8" and the ElementName "Setting for
// Drive_252_8". byKey parses that pair back into its two numbers, so their order and the
// underscore matter.
ErasureSettingView driveErasureSetting(fwk::dtype::RepositoryObject* drive, const std::string& sas) {
    ErasureSettingView v;
    v.sas = sas;
    std::string const extent = drive->getValueAttributeStr(vxk::dtype::pdattr::ENCL_DEVICE_ID) + "_" +
                               drive->getValueAttributeStr(vxk::dtype::pdattr::REF_DEVICE_ID);
    v.volumeDeviceId = "NA";
    v.diskExtentDeviceId = extent;
    v.elementName = "Setting for Drive_" + extent;
    return v;
}

// `text` after its first "_" (all of it when it has none).
std::string erasureAfterUnderscore(const std::string& text) {
    // Cutting at the first underscore keeps a drive's pair whole: "Setting for Drive_252_8" gives
    // "252_8". This holds as long as the words before the id contain no underscore themselves.
    std::string::size_type const at = text.find('_');
    return at == std::string::npos ? text : text.substr(at + 1);
}

} // namespace

ErasureSettingProvider::ErasureSettingProvider(cim::prov::ProviderFacade* dispatcher)
    : DetailProvider(dispatcher, ERASURE_SETTING_ROWS, "erasureSettingDetails Object is NULL") {
    env::FunctionLogger fl("ErasureSettingProvider::ErasureSettingProvider");
}

ErasureSettingProvider::~ErasureSettingProvider() = default;

std::vector<ErasureSettingView> ErasureSettingProvider::settingsOf(fwk::dtype::TopLevelSystem* system) {
    // A null system stands for every system, which the repository offers as a separate overload,
    // hence the choice here. The lists handed back are owned and go away after the call below; the
    // views hold their own strings and don't need them.
    auto listed = [system](const std::type_info& type) {
        return base::ownedList(system != nullptr ? fwk::rep::RepositoryQueryIntf::getAllObjectsByType(system, type)
                                                 : fwk::rep::RepositoryQueryIntf::getAllObjectsByType(type));
    };
    return settingsOf(listed(typeid(vxk::dtype::VirtualDisk)), listed(typeid(vxk::dtype::PhysicalDrive)));
}

std::vector<ErasureSettingView> ErasureSettingProvider::settingsOf(const base::ObjectList& volumes,
                                                                   const base::ObjectList& drives) {
    std::vector<ErasureSettingView> settings;
    for (fwk::dtype::RepositoryObject* volume : *volumes) {
        // A null or wrongly typed element fails the whole call instead of being left out, unlike
        // an element of another kind of controller, which is passed over below.
        QVK_VERIFY(dynamic_cast<vxk::dtype::VirtualDisk*>(volume) != nullptr, ERASURE_SETTING_LOOKUP_STEP,
                   "Virtual Disk Object is NULL");
        vxk::dtype::InternalController* root =
            erasureElementController(volume, ERASURE_SETTING_LOOKUP_STEP, "Top Level Syatem is NULL");
        if (root->isQVController())
            settings.push_back(volumeErasureSetting(volume, diskdrivelite::sasAddressOf(root)));
    }
    for (fwk::dtype::RepositoryObject* drive : *drives) {
        QVK_VERIFY(dynamic_cast<vxk::dtype::PhysicalDrive*>(drive) != nullptr, ERASURE_SETTING_LOOKUP_STEP,
                   "Physical Drive Object is NULL");
        vxk::dtype::InternalController* root =
            erasureElementController(drive, ERASURE_SETTING_LOOKUP_STEP, "Top Level System is NULL");
        if (root->isQVController())
            settings.push_back(driveErasureSetting(drive, diskdrivelite::sasAddressOf(root)));
    }
    return settings;
}

kit::ObjectList ErasureSettingProvider::all() {
    // Every setting is described before the first is made, so a failure leaves none behind.
    std::vector<ErasureSettingView> settings = settingsOf(nullptr);
    auto list = std::make_unique<fwk::rep::RepositoryObjectList>();
    add(*list, std::move(settings));
    return list;
}

kit::ObjectList ErasureSettingProvider::allOf(fwk::dtype::TopLevelSystem* system) {
    std::vector<ErasureSettingView> settings = settingsOf(system);
    auto list = std::make_unique<fwk::rep::RepositoryObjectList>();
    add(*list, std::move(settings));
    return list;
}

// Null is returned for a property other than these two and for an OID that isn't a top-level
// system. A handled property without a match gives an empty list instead, so a caller can tell the
// two apart.
kit::ObjectList ErasureSettingProvider::relatedBy(const std::string& property, const std::vector<std::string>& values,
                                                  const fwk::dtype::OID& system) {
    bool const volume = cim::adap::toLowerAscii(property) == "storagevolume_deviceid";
    if (!volume && cim::adap::toLowerAscii(property) != "diskextent_deviceid")
        return nullptr;
    auto* owner = dynamic_cast<fwk::dtype::TopLevelSystem*>(fwk::rep::RepositoryQueryIntf::getInstance(system, false));
    if (owner == nullptr)
        return nullptr;
    std::set<std::string> wanted;
    for (std::string const& value : values)
        wanted.insert(cim::adap::toLowerAscii(value));
    // The elements whose setting may hold a value: a volume's StorageVolume_DeviceID and a
    // drive's DiskExtent_DeviceID end in its target or device id; the other kind holds the "NA"
    // form, which only a value ending in "na" can meet.
    bool const anyNa = std::any_of(wanted.begin(), wanted.end(), [](const std::string& value) {
        // The length test must come first: for a shorter value size() - 2 would wrap round and
        // compare would throw. Both "na" and "s1_na" pass.
        return value.size() >= 2 && value.compare(value.size() - 2, 2, "na") == 0;
    });
    // For StorageVolume_DeviceID "S1_3" the volumes come narrowed to number 3 and the drive list
    // stays empty. For "S1_NA" every drive of the system is listed, since each drive setting holds
    // that value.
    auto candidates = [&](bool ofVolumes) {
        const std::type_info& type = ofVolumes ? typeid(vxk::dtype::VirtualDisk) : typeid(vxk::dtype::PhysicalDrive);
        if (ofVolumes != volume)
            return anyNa ? base::ownedList(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(owner, type))
                         : std::make_unique<fwk::rep::RepositoryObjectList>();
        // The number at the end is just a first sieve. An enclosure or address that differs is
        // sorted out below, where the full text is compared.
        return diskdrivelite::objectsNumberedAtEnd(
            owner, wanted, ofVolumes ? vxk::dtype::vdattr::TARGET_ID : vxk::dtype::pdattr::REF_DEVICE_ID, type);
    };
    std::vector<ErasureSettingView> settings;
    for (ErasureSettingView& setting : settingsOf(candidates(true), candidates(false))) {
        // Rebuilds the value exactly as the property rows write it, with the address in front for
        // the volume property alone.
        std::string const value = volume ? setting.sas + "_" + setting.volumeDeviceId : setting.diskExtentDeviceId;
        if (wanted.count(cim::adap::toLowerAscii(value)) != 0)
            settings.push_back(std::move(setting));
    }
    auto list = std::make_unique<fwk::rep::RepositoryObjectList>();
    add(*list, std::move(settings));
    return list;
}

kit::ObjectList ErasureSettingProvider::byKey(const kit::ParsedKey& key) {
    auto list = std::make_unique<fwk::rep::RepositoryObjectList>();
    std::string const& text = key.head;
    // For "S1_Setting for Drive_252_8" the address is "S1", and what follows the element word is
    // "252_8". The split relies on an address without underscores; a key with none at all gives an
    // empty list.
    std::string::size_type const first = text.find('_');
    if (first == std::string::npos)
        return list;
    std::string const sas = text.substr(0, first);
    // "<SAS>_Setting for Volume_<tid>" / "<SAS>_Setting for Drive_<encl>_<dev>": past the address
    // and past the element word.
    std::string rest = erasureAfterUnderscore(text.substr(first + 1));
    // Only the controllers whose own address it is can hold the element.
    if (text.find(ERASURE_SETTING_VOLUME_MARK) != std::string::npos) {
        // The first logical drive of that target id of those controllers, through its system's
        // index.
        for (vxk::dtype::InternalController* root : diskdrivelite::systemsOwningSasAddress(sas)) {
            base::ObjectList const volumes = diskdrivelite::volumesWithTarget(root, rest);
            // A controller that has the address but not the target id is passed over and the next
            // one tried. The break after the first hit keeps the answer to one setting.
            if (volumes->empty())
                continue;
            QVK_VERIFY(dynamic_cast<vxk::dtype::VirtualDisk*>(volumes->front()) != nullptr,
                       ERASURE_SETTING_LOOKUP_STEP, "VirtualDisk Object is NULL");
            // The setting takes its address from the key's own text, not from the controller that
            // was found.
            add(*list, volumeErasureSetting(volumes->front(), sas));
            break;
        }
        return list;
    }
    // The rest is a drive's DeviceID. A key that writes a number otherwise ("0252") finds the
    // drive, and a request's key check then refuses it: the setting's own key writes the stored
    // numbers.
    long long enclosureId = 0;
    long long deviceId = 0;
    // Text that can't be read as an enclosure and device number names no drive and gives an empty
    // list, not a failure.
    if (!diskdrivelite::parseDeviceIdKey(rest, enclosureId, deviceId))
        return list;
    base::ObjectList const drives =
        diskdrivelite::driveAt(sas, enclosureId, deviceId, ERASURE_SETTING_LOOKUP_STEP);
    if (!drives->empty())
        add(*list, driveErasureSetting(drives->front(), sas));
    return list;
}

} // namespace cim::prov::smi13::dod::erasure
