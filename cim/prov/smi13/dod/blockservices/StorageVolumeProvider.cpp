#include "cim/prov/smi13/dod/blockservices/StorageVolumeProvider.h"

#include "cim/adap/CimException.h"
#include "cim/adap/CimText.h"
#include "cim/prov/ProviderFacade.h"
#include "cim/prov/smi13/DodConstant.h"
#include "cim/prov/smi13/ReturnCodes.h"
#include "cim/prov/smi13/dod/base/ControllerQuery.h"
#include "cim/prov/smi13/dod/blockservices/VolumeSupport.h"
#include "cim/prov/smi13/dod/diskdrivelite/DriveSupport.h"
#include "env/Constants.h"
#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/System.h"
#include "env/Trace.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/TupleAttribute.h"
#include "fwk/dtype/UtilDtype.h"
#include "fwk/dtype/ValueAttribute.h"
#include "vxk/dtype/Array.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/JobComponents.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/dtype/Spare.h"
#include "vxk/dtype/VirtualDisk.h"
#include "env/Hex.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <typeinfo>
#include <vector>

namespace cim::prov::smi13::dod::blockservices {

const char* const StorageVolumeProvider::STORAGEVOLUME = "StorageVolume";

namespace {
const char* const PARAM_INDICATOR_ON = "IndicatorOn";
} // namespace

namespace {

using cim::adap::CimValue;
using diskdrivelite::ObjectList;

CimValue volumeResult(const std::string& code) { return CimValue(code, cim::adap::UINT32); }

vxk::dtype::VirtualDisk* asVolume(fwk::dtype::RepositoryObject* object, const char* context, const char* message) {
    auto* volume = dynamic_cast<vxk::dtype::VirtualDisk*>(object);
    QVK_VERIFY(volume != nullptr, context, message);
    return volume;
}

bool nonZeroText(fwk::dtype::RepositoryObject* object, int key) { return object->getValueAttributeStr(key) != "0"; }

bool optionalFlag(fwk::dtype::RepositoryObject* object, int key) {
    fwk::dtype::ValueAttribute* value = object->getValueAttributePermissive(key);
    return value != nullptr && value->getIntValue() != 0;
}

std::string booleanText(bool value) { return value ? cim::adap::BOOLEAN_TRUE : cim::adap::BOOLEAN_FALSE; }

// Status of the controller operations that answer 0, 50 (the volume is busy) or a failure.
std::string busyOrFailed(std::uint32_t status) {
    return status == 0 ? RETURN_SUCCESS : status == 50 ? RETURN_IN_USE : RETURN_FAILED;
}

// An erase pattern: up to eight binary digits, most significant first; false for any other text.
// Parity blocks by primary RAID level; a level whose drive count leaves no divisor has none.
std::string parityBlocks(const std::string& level, long long size, long long drives) {
    if (level == "1")
        return std::to_string(size / 2);
    if (level == "5" && drives > 1)
        return std::to_string(size / (drives - 1));
    if (level == "6" && drives > 2)
        return std::to_string((size / (drives - 2)) * 2);
    return "";
}

// Indications: an indication names the volume's controller by its SAS address.
std::string volumeIdText(fwk::dtype::RepositoryObject* object, const char* step) {
    vxk::dtype::VirtualDisk* volume = asVolume(object, step, "vd Object is NULL");
    return controllerSasAddress(diskdrivelite::controllerOf(volume, step, "icObj Object is NULL"));
}

const cim::prov::kit::ListenRow VOLUME_LISTEN{"StorageVolumeProvider", &typeid(vxk::dtype::VirtualDisk),
                                              "StorageVolumeProvider for Virtual Disk configuration events",
                                              &volumeIdText, nullptr, nullptr};

} // namespace

StorageVolumeProvider::StorageVolumeProvider(cim::prov::ProviderFacade* facade)
    : cim::prov::InstanceProvider(facade), cim::prov::kit::LifecycleHooks(*this, VOLUME_LISTEN) {}

StorageVolumeProvider::~StorageVolumeProvider() = default;

std::string StorageVolumeProvider::getCreationClassName() { return env::VENDOR_STRING + UNDERSCORE + STORAGEVOLUME; }

void StorageVolumeProvider::populateKeyAttributes(cim::adap::CimPropertyMap& properties,
                                                  fwk::dtype::RepositoryObject* object) {
    env::FunctionLogger fl("StorageVolumeProvider::populateKeyAttributes");
    vxk::dtype::VirtualDisk* volume = asVolume(object, fl.name(), "vd Object is NULL");
    vxk::dtype::InternalController* controller =
        diskdrivelite::controllerOf(volume, fl.name(), "Top Level System  is NULL");
    if (controller->isQVController())
        properties.emplace(SYSTEMCREATIONCLASSNAME, CimValue(env::VENDOR_STRING + UNDERSCORE + QUORVANHBA, cim::adap::STRING));
    else if (!controller->isITCtrlTLS())
        properties.emplace(SYSTEMCREATIONCLASSNAME,
                           CimValue(env::VENDOR_STRING + UNDERSCORE + INTEGRATED_RAID, cim::adap::STRING));
    std::string const sas = controllerSasAddress(controller);
    properties.emplace(CREATIONCLASSNAME, CimValue(getCreationClassName(), cim::adap::STRING));
    properties.emplace(DEVICEID,
                       CimValue(sas + UNDERSCORE + volume->getValueAttributeStr(vdattr::TARGET_ID), cim::adap::STRING));
    properties.emplace(SYSTEMNAME, CimValue(sas, cim::adap::STRING));
}

std::unique_ptr<fwk::rep::RepositoryObjectList> StorageVolumeProvider::getMappedObjectList(
    const cim::adap::CimObjectPath* path) {
    env::FunctionLogger fl("StorageVolumeProvider::getMappedObjectList");
    ObjectList volumes =
        diskdrivelite::ownedList(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(vxk::dtype::VirtualDisk)));
    if (path == nullptr)
        return volumes;
    auto keyText = [path](const std::string& name) {
        CimValue const value = path->getKey(name);
        return value.isNul() ? std::string() : value.getValue();
    };
    std::string const deviceId = keyText(DEVICEID);
    std::string const systemName = keyText(SYSTEMNAME);
    std::string::size_type const underscore = deviceId.find('_');
    if (underscore == std::string::npos)
        return nullptr;
    std::string const targetId = deviceId.substr(underscore + 1);
    auto result = std::make_unique<fwk::rep::RepositoryObjectList>();
    for (fwk::dtype::RepositoryObject* object : *volumes) {
        vxk::dtype::VirtualDisk* volume = asVolume(object, fl.name(), "vd Object is NULL");
        if (volume->getValueAttributeStr(vdattr::TARGET_ID) != targetId)
            continue;
        vxk::dtype::InternalController* controller = diskdrivelite::controllerOf(volume, fl.name(), "icObj Object is NULL");
        if (controllerSasAddress(controller) == systemName) {
            result->push_back(volume);
            break;
        }
    }
    return result;
}

long long StorageVolumeProvider::getLDCreationTime(fwk::dtype::RepositoryObject* object) {
    env::FunctionLogger fl("StorageVolumeProvider::getLDCreationTime");
    auto* page = dynamic_cast<fwk::dtype::ValueAttribute*>(object->getAttribute(vdattr::CREATION_TIME));
    QVK_VERIFY(page != nullptr, fl.name(), "ldvpd page is null ");
    std::string const text = page->getStrValue(false).substr(0, 8);
    std::uint32_t seconds = 0;
    for (char c : text) {
        int const digit = env::hexDigitValue(c);
        if (digit < 0)
            break;
        seconds = (seconds << 4) | static_cast<std::uint32_t>(digit);
    }
    env::Trace::traceInfoFormat("%s timeinsecs is %ld", fl.name(), static_cast<long>(seconds));
    return static_cast<long long>(seconds);
}

void StorageVolumeProvider::populateNonKeyAttributes(cim::adap::CimPropertyMap& properties,
                                                     fwk::dtype::RepositoryObject* object) {
    env::FunctionLogger fl("StorageVolumeProvider::populateNonKeyAttributes");
    vxk::dtype::VirtualDisk* volume = asVolume(object, fl.name(), "vd Object is NULL");
    vxk::dtype::InternalController* controller = diskdrivelite::controllerOf(volume, fl.name(), "icObj Object is NULL");
    env::Trace::traceDebugFormat("%s - getting the PD for the LD", fl.name());
    std::string userBlockSize;
    std::string emulatedBlockSize;
    controller->getBlockSizedata(volume, userBlockSize, emulatedBlockSize);
    std::string const blockSize = reportedBlockSize(userBlockSize);

    std::string const targetId = volume->getValueAttributeStr(vdattr::TARGET_ID);
    long long const creationTime = getLDCreationTime(volume);
    std::uint32_t const controllerId = controller->getControllerId();
    std::string const sas = controllerSasAddress(controller);
    long long const spanDepth = volume->getValueAttributeInt(vdattr::SPAN_DEPTH);

    fwk::dtype::CollectionAttribute* spans = volume->getCollectionAttribute(vdattr::SPAN);
    QVK_VERIFY(spans != nullptr, fl.name(), "CollectionAttribute is NULL ");
    std::string arrayOid;
    {
        fwk::dtype::CollectionIterator span = spans->iterator();
        fwk::dtype::TupleAttribute* first = span.hasNext() ? span.nextTuple() : nullptr;
        if (first != nullptr && first->getValueAttribute(vxk::dtype::VirtualDisk::KEY_SPAN_ARRAY_OID) != nullptr)
            arrayOid = first->getStrValue(vxk::dtype::VirtualDisk::KEY_SPAN_ARRAY_OID);
    }
    ObjectList arrays =
        diskdrivelite::objectsWithText(nullptr, arrayOid, vxk::dtype::Array::KEY_ARRAY_OID, typeid(vxk::dtype::Array));
    fwk::dtype::RepositoryObject* array = nullptr;
    for (fwk::dtype::RepositoryObject* candidate : *arrays) {
        QVK_VERIFY(dynamic_cast<vxk::dtype::Array*>(candidate) != nullptr, fl.name(),
                   "Dynamic_cast failed, NULL array pointer");
        vxk::dtype::InternalController* owner = diskdrivelite::controllerOf(candidate, fl.name(), "icObj");
        if (controllerSasAddress(owner) == sas) {
            array = candidate;
            env::Trace::traceDebugFormat("%s: Filtered out Array OID = %s", fl.name(),
                                         candidate->getValueAttributeStr(vxk::dtype::Array::KEY_ARRAY_OID).c_str());
            break;
        }
    }
    QVK_VERIFY(array != nullptr, fl.name(), "NULL array pointer, failed to find array");
    long long const arrayRef = array->getValueAttributeInt(vxk::dtype::Array::KEY_ARRAY_REF);
    env::Trace::traceInfoFormat("%s: getting pool id", fl.name());
    std::string const poolOid = array->getValueAttributeStr(vxk::dtype::Array::KEY_POOL_OID);
    env::Trace::traceDebugFormat("%s: volRefId %s: spanDepth = %lld, got Pool_id = %s", fl.name(), targetId.c_str(),
                                 spanDepth, poolOid.c_str());

    std::string const stripe =
        std::to_string(std::uint64_t{512} << (volume->getValueAttributeInt(vdattr::STRIPE_SIZE) & 0x3F));
    std::string const drives = volume->getValueAttributeStr(vdattr::NUM_DRIVES);
    auto put = [&properties](const std::string& name, const std::string& value, cim::adap::CimValueType type) {
        properties.emplace(name, CimValue(value, type));
    };
    put("TimeOfVdCreation",
        vxk::dtype::InternalController::convertFirmwareTimeToDateTime(static_cast<std::uint32_t>(creationTime)),
        cim::adap::DATETIME);
    put(AFFECTEDCOMPONENT, sas + targetId, cim::adap::STRING);
    put("AffectedComponent_ForegroundInitJob",
        std::string(STORAGEVOLUME) + UNDERSCORE + std::to_string(controllerId) + UNDERSCORE + targetId, cim::adap::STRING);
    put(STORAGEPOOLINSTANCEID, sas + UNDERSCORE + "Storage Pool" + UNDERSCORE + poolOid, cim::adap::STRING);
    put(USERDATASTRIPEDEPTH, stripe, cim::adap::UINT64);
    put(USERDATASTRIPEDEPTHMAX, stripe, cim::adap::UINT64);
    put(USERDATASTRIPEDEPTHMIN, stripe, cim::adap::UINT64);
    put(EXTENTSTRIPELENGTH, drives, cim::adap::UINT64);
    put(EXTENTSTRIPELENGTHMAX, drives, cim::adap::UINT16);
    put(EXTENTSTRIPELENGTHMIN, drives, cim::adap::UINT16);
    put(ELEMENTNAME,
        controller->isQVController() ? volume->getValueAttributeStr(vdattr::NAME)
                                     : std::string(STORAGEVOLUME) + UNDERSCORE + targetId,
        cim::adap::STRING);
    properties.emplace(OTHERIDENTIFYINGINFO, CimValue(std::vector<std::string>{targetId}, cim::adap::STRING));
    put(NAMEFORMAT, "9", cim::adap::UINT16);
    put(BLOCKSIZE, blockSize, cim::adap::UINT64);

    vxk::dtype::Controller* inventory = diskdrivelite::inventoryBySas(sas, fl.name());
    if (inventory == nullptr) {
        env::Trace::traceErrorFormat("%s: Controller not found", fl.name());
        return;
    }
    long long const emulation = inventory->getValueAttributeInt(diskdrivelite::ctrlattr::SUPPORT_EMULATED_DRIVES);
    env::Trace::traceDebugFormat("%s: Does controller support emulated drives?:%d", fl.name(), static_cast<int>(emulation));
    if (emulation == 1)
        put("IsEmulated", booleanText(env::System::stringToInt(emulatedBlockSize) >= 1), cim::adap::BOOLEAN);
    std::string const size = volume->getValueAttributeStr(vdattr::SIZE);
    std::string const level = volume->getValueAttributeStr(vdattr::PRL);
    std::string const state = volume->getValueAttributeStr(vdattr::STATE);
    put(NUMBEROFBLOCKS, size, cim::adap::UINT64);
    put(CONSUMABLEBLOCKS, size, cim::adap::UINT64);
    put("MirrororParityInformationBlocks",
        parityBlocks(level, volume->getValueAttributeInt(vdattr::SIZE), volume->getValueAttributeInt(vdattr::NUM_DRIVES)),
        cim::adap::UINT64);
    put(NAME, volume->getValueAttributeStr(vdattr::VPD_PAGE83), cim::adap::STRING);
    put("IsBasedOnUnderlyingRedundancy", booleanText(level != "0"), cim::adap::BOOLEAN);
    if (state == "3")
        put(DATAREDUNDANCY, level == "1" ? "2" : "1", cim::adap::UINT16);
    put(PACKAGEREDUNDANCY, level == "6" ? "2" : level == "0" ? "0" : "1", cim::adap::UINT16);
    put("IsSSCD", booleanText(nonZeroText(volume, vdattr::IS_SSCD)), cim::adap::BOOLEAN);
    put("IsSSCDEC", booleanText(nonZeroText(volume, vdattr::IS_SSCDEC)), cim::adap::BOOLEAN);
    put("KeelPathWBEnabled", volume->getValueAttributeStr(vdattr::KEEL_PATH_WB_ENABLED), cim::adap::UINT8);
    // A controller family that cannot tell a volume's allowed operations leaves both cache flags
    // out of the volume object: such a volume is not cache-enabled.
    std::string const cacheEnabled = booleanText(optionalFlag(volume, vdattr::CACHE_ENABLED));
    std::string const ldCached = booleanText(optionalFlag(volume, vdattr::IS_LD_CACHED));
    put("cacheEnabled", cacheEnabled, cim::adap::BOOLEAN);
    put("isLDCached", ldCached, cim::adap::BOOLEAN);
    env::Trace::traceDebugFormat("%s: Adding CacheEnabled = %s & isLDCached = %s", fl.name(), cacheEnabled.c_str(),
                                 ldCached.c_str());
    populateStatusAttributes(properties, volume, controller, arrayRef);
}

cim::prov::InstanceProvider::DeferredProperties StorageVolumeProvider::deferNonKeyAttributes(
    fwk::dtype::RepositoryObject* object) {
    env::FunctionLogger fl("StorageVolumeProvider::deferNonKeyAttributes");
    vxk::dtype::VirtualDisk* volume = asVolume(object, fl.name(), "vd Object is NULL");
    vxk::dtype::InternalController* controller = diskdrivelite::controllerOf(volume, fl.name(), "icObj Object is NULL");
    if (controller->isQVController())
        return lineCardReads(volume, controller);
    // Copied under the hold: whether the bad-block table of each drive of the controller is full
    // (the first drive of a device id; nothing when the drive lacks the attribute).
    std::map<int, std::optional<long long>> badBlockFull;
    ObjectList drives = diskdrivelite::ownedList(
        fwk::rep::RepositoryQueryIntf::getAllObjectsByType(controller, typeid(vxk::dtype::PhysicalDrive)));
    for (fwk::dtype::RepositoryObject* drive : *drives)
        badBlockFull.emplace(static_cast<int>(drive->getValueAttributeInt(diskdrivelite::pdattr::REF_DEVICE_ID)),
                             base::attrIntIfAny(drive, diskdrivelite::pdattr::BAD_BLOCK_FULL));
    auto const targetId = static_cast<std::uint8_t>(volume->getValueAttributeInt(vdattr::TARGET_ID));
    return base::afterTheHold(controller->getOID(), [targetId, badBlockFull](vxk::dtype::InternalController& card,
                                                                             cim::adap::CimPropertyMap& properties) {
        const char* const context = "StorageVolumeProvider::deferNonKeyAttributes";
        std::vector<int> deviceIds;
        if (card.getAssociatedPhysicalDrives(targetId, deviceIds) != 0) {
            env::Trace::traceDebugFormat("%s getAssociatedPhysicalDrives failed", context);
            return;
        }
        for (int deviceId : deviceIds) {
            auto const drive = badBlockFull.find(deviceId);
            if (drive == badBlockFull.end())
                continue;
            QVK_VERIFY(drive->second.has_value(), context, "the drive has no bad-block state");
            if (*drive->second == 0)
                continue;
            auto append = [&properties](const std::string& name, const char* text, cim::adap::CimValueType type) {
                std::vector<std::string> values = properties.at(name).getValueCollection();
                values.push_back(text);
                properties.insert_or_assign(name, cim::adap::CimValue(values, type));
            };
            append(OPERATIONALSTATUS, "7", cim::adap::UINT16);
            append("StatusDescriptions", "NonRecoverableError", cim::adap::STRING);
            return;
        }
    });
}

cim::prov::InstanceProvider::DeferredProperties StorageVolumeProvider::lineCardReads(
    vxk::dtype::VirtualDisk* volume, vxk::dtype::InternalController* controller) {
    // Copied under the hold from the inventory records of the controller's id, as
    // populateStatusAttributes reads them: the node count of the first, the atomicity of the last.
    std::uint32_t const controllerId = controller->getControllerId();
    ObjectList records = diskdrivelite::objectsWithInt(nullptr, controllerId, diskdrivelite::ctrlattr::CONTROLLER_ID,
                                                       typeid(vxk::dtype::Controller));
    std::optional<long long> nodes;
    bool atomicity = false;
    for (fwk::dtype::RepositoryObject* record : *records) {
        if (record->getValueAttributeInt(diskdrivelite::ctrlattr::CONTROLLER_ID) != static_cast<long long>(controllerId))
            continue;
        if (!nodes)
            nodes = record->getValueAttributeInt(vctrlattr::MAX_HA_NODES);
        fwk::dtype::ValueAttribute* flag = record->getValueAttributePermissive(vctrlattr::SUPPORT_ATOMICITY);
        atomicity = flag != nullptr && flag->getIntValue() != 0;
    }
    bool const guid = nodes.value_or(0) > 1;
    if (!guid && !atomicity)
        return DeferredProperties();
    auto const targetId = static_cast<std::uint8_t>(volume->getValueAttributeInt(vdattr::TARGET_ID));
    return base::afterTheHold(controller->getOID(), [targetId, guid, atomicity](vxk::dtype::InternalController& card,
                                                                                cim::adap::CimPropertyMap& properties) {
        const char* const context = "StorageVolumeProvider::populateNonKeyAttributes";
        if (guid) {
            std::string text;
            if (card.getAssociatedGUID(targetId, text) == 0) {
                env::Trace::traceDebugFormat("%s getAssociatedGUID Passed for volumeId : %d", context,
                                             static_cast<int>(targetId));
                properties.emplace("GUID", CimValue(text, cim::adap::STRING));
            }
        }
        if (atomicity) {
            _QV_LD_SMART_INFO smart;
            std::memset(&smart, 0, sizeof smart);
            if (card.getLDSmartInfo(targetId, smart) == 0) {
                env::Trace::traceDebugFormat("%s getLDSmartInfo passed. HostWrittenData : %llu", context,
                                             static_cast<unsigned long long>(smart.hostWrittenInGB));
                properties.emplace("HostWrittenData", CimValue(std::to_string(smart.hostWrittenInGB), cim::adap::UINT64));
            }
        }
    });
}

void StorageVolumeProvider::populateStatusAttributes(cim::adap::CimPropertyMap& properties,
                                                     vxk::dtype::VirtualDisk* volume,
                                                     vxk::dtype::InternalController* controller, long long arrayRef) {
    env::FunctionLogger fl("StorageVolumeProvider::populateNonKeyAttributes");
    long long const state = volume->getValueAttributeInt(vdattr::STATE);

    // A state the controller does not report reads as unknown.
    std::vector<std::string> status;
    std::vector<std::string> descriptions;
    std::string health;
    switch (state) {
    case 0:
        status = {"6"};
        descriptions = {"Error"};
        health = HEALTHSTATE_CRITICAL_FAILURE;
        break;
    case 1:
    case 2:
        status = {"3"};
        descriptions = {"Degraded"};
        health = state == 1 ? HEALTHSTATE_MINOR_FAILURE : HEALTHSTATE_DEGRADED_WARNING;
        break;
    case 3:
        status = {"2"};
        descriptions = {"OK"};
        health = HEALTHSTATE_OK;
        break;
    default:
        status = {"0"};
        descriptions = {"Unknown"};
        health = HEALTHSTATE_UNKNOWN;
        break;
    }
    // A volume of another family with a drive whose bad-block table is full adds "7"
    // ("NonRecoverableError") once the card named its drives (deferNonKeyAttributes).
    properties.emplace(OPERATIONALSTATUS, CimValue(status, cim::adap::UINT16));
    properties.emplace("StatusDescriptions", CimValue(descriptions, cim::adap::STRING));

    bool protectedBySpare = false;
    ObjectList spares = diskdrivelite::ownedList(
        fwk::rep::RepositoryQueryIntf::getAllObjectsByType(controller, typeid(vxk::dtype::Spare)));
    for (fwk::dtype::RepositoryObject* spare : *spares) {
        QVK_VERIFY(dynamic_cast<vxk::dtype::Spare*>(spare) != nullptr,
                   "StorageVolumeProvider::populateNonKeyAttributes()", "Spare Object is NULL");
        if (spare->getValueAttributeInt(vxk::dtype::Spare::KEY_IS_DEDICATED) == 0) {
            protectedBySpare = true;
            break;
        }
        fwk::dtype::CollectionAttribute* served = spare->getCollectionAttribute(vxk::dtype::Spare::KEY_ARRAY_REF);
        if (served == nullptr)
            continue;
        fwk::dtype::CollectionIterator it = served->iterator();
        while (it.hasNext() && !protectedBySpare) {
            fwk::dtype::ValueAttribute* value = it.nextValue();
            protectedBySpare = value != nullptr && value->getIntValue() == arrayRef;
        }
        if (protectedBySpare)
            break;
    }
    std::vector<std::string> extent;
    bool const badBlocks = volume->getValueAttributeInt(vdattr::BAD_BLOCKS) != 0;
    if (protectedBySpare)
        extent.push_back(SPARE_IN_USE);
    else if (badBlocks)
        extent.push_back(BAD_BLOCKS);
    else
        extent.push_back(NOT_APPLICABLE);
    if (protectedBySpare && badBlocks)
        extent.push_back(BAD_BLOCKS);
    if (volume->getValueAttributeInt(vdattr::PINNED_CACHE) != 0)
        extent.push_back("32768");
    properties.emplace(EXTENTSTATUS, CimValue(extent, cim::adap::UINT16));

    properties.emplace(HEALTHSTATE, CimValue(health, cim::adap::UINT16));
    properties.emplace(NAMENAMESPACE, CimValue("2", cim::adap::UINT16));
    properties.emplace(NOSINGLEPOINTOFFAILURE, CimValue(cim::adap::BOOLEAN_FALSE, cim::adap::BOOLEAN));
    properties.emplace(OTHERNAMEFORMAT, CimValue("NONE", cim::adap::STRING));
    properties.emplace(OTHERNAMENAMESPACE, CimValue("NONE", cim::adap::STRING));
    properties.emplace(ACCESS, CimValue(ACCESS_READWRITE, cim::adap::UINT16));
    properties.emplace(DELTARESERVATION, CimValue("100", cim::adap::UINT8));

    std::uint32_t const controllerId = controller->getControllerId();
    ObjectList records = diskdrivelite::objectsWithInt(nullptr, controllerId, diskdrivelite::ctrlattr::CONTROLLER_ID,
                                                       typeid(vxk::dtype::Controller));
    QVK_VERIFY(!records->empty(), fl.name(), "Controller List is NULL");
    long long nodes = 0;
    for (fwk::dtype::RepositoryObject* record : *records) {
        QVK_VERIFY(dynamic_cast<vxk::dtype::Controller*>(record) != nullptr, fl.name(), "dynamic cast on controller failed");
        long long const recordId = record->getValueAttributeInt(diskdrivelite::ctrlattr::CONTROLLER_ID);
        env::Trace::traceDebugFormat("%s ControllerId from TLS : %d, ControllerId from Controller Object : %d", fl.name(),
                                     static_cast<int>(controllerId), static_cast<int>(recordId));
        if (recordId == static_cast<long long>(controllerId)) {
            nodes = record->getValueAttributeInt(vctrlattr::MAX_HA_NODES);
            env::Trace::traceDebugFormat("%s HaNodes : %d", fl.name(), static_cast<int>(nodes));
            break;
        }
    }
    fwk::dtype::RepositoryObject* first = records->front();
    QVK_VERIFY(dynamic_cast<vxk::dtype::Controller*>(first) != nullptr, fl.name(), "Controller Object is NULL");
    if (first->getValueAttributeInt(vctrlattr::EXCLUSIVE_LD_NOT_SUPPORTED) == 1)
        properties.emplace("NonShareVD", CimValue("1", cim::adap::UINT8));
    // The GUID (more than one node) and the host-written data (write atomicity) are the card's:
    // deferNonKeyAttributes reads them once the hold is released.
    if (nodes > 1) {
        properties.emplace("NonShareVD", CimValue(volume->getValueAttributeStr(vdattr::NON_SHARED), cim::adap::UINT8));
        properties.emplace("IsVDOwned", CimValue(volume->getValueAttributeStr(vdattr::IS_VD_OWNED), cim::adap::UINT8));
        properties.emplace("HostAccessPolicy",
                           CimValue(volume->getValueAttributeInt(vdattr::ENABLE_HA_SHARE) != 0 ? "Yes" : "No",
                                    cim::adap::STRING));
        properties.emplace("PeerHasNoAccess",
                           CimValue(volume->getValueAttributeStr(vdattr::PEER_HAS_NO_ACCESS), cim::adap::UINT8));
    }
    // The controller's atomic-write and DLC support are the flags of its inventory record (the
    // record of its own id, as the controller object reads them).
    fwk::dtype::RepositoryObject* own = nullptr;
    for (fwk::dtype::RepositoryObject* record : *records)
        if (record->getValueAttributeInt(diskdrivelite::ctrlattr::CONTROLLER_ID) == static_cast<long long>(controllerId))
            own = record;
    auto supports = [own](int key) {
        fwk::dtype::ValueAttribute* flag = own == nullptr ? nullptr : own->getValueAttributePermissive(key);
        return flag != nullptr && flag->getIntValue() != 0;
    };
    if (supports(vctrlattr::SUPPORT_ATOMICITY))
        properties.emplace("AtomicityType",
                           CimValue(volume->getValueAttributeStr(vdattr::ENABLED_ATOMICITY_TYPE), cim::adap::UINT8));
    if (supports(vctrlattr::DLC_SUPPORTED))
        properties.emplace("DLCEnabled", CimValue(volume->getValueAttributeStr(vdattr::ENABLED_DLC), cim::adap::UINT8));
}

// ---- indications ----

int StorageVolumeProvider::stateChanged(fwk::dtype::RepositoryObject* previous, cim::adap::CimPropertyMap&) {
    env::FunctionLogger fl("StorageVolumeProvider::stateChanged");
    fwk::dtype::RepositoryObject* current =
        previous == nullptr ? nullptr : fwk::rep::RepositoryQueryIntf::getInstance(previous->getOID(), true);
    QVK_VERIFY(dynamic_cast<vxk::dtype::VirtualDisk*>(current) != nullptr, fl.name(), "newVolume Object is NULL");
    QVK_VERIFY(dynamic_cast<vxk::dtype::VirtualDisk*>(previous) != nullptr, fl.name(), "oldVolume Object is NULL");
    long long const before = previous->getValueAttributeInt(vdattr::STATE);
    long long const after = current->getValueAttributeInt(vdattr::STATE);
    if (isGoodEvent(before) && isBadEvent(after))
        return 1;
    if (isGoodEvent(after) && isBadEvent(before))
        return 0;
    return -1;
}

// ---- methods ----

namespace {

namespace kit = cim::prov::kit;
using VolumeRow = kit::MethodRow<StorageVolumeProvider, VolumeTarget>;

// The frame traces and re-throws at ERROR; locating re-throws at DEBUG; the protected methods
// answer "2" for an exception raised inside them (a controller family that lacks the operation,
// or a controller object gone), their parameter checks staying return codes.
constexpr kit::FailurePolicy VOLUME_FRAME{true, env::TRACE_ERROR, env::TRACE_ERROR, env::TRACE_ERROR, nullptr,
                                          "unexpected exception", false};
constexpr kit::FailurePolicy RETHROW_AT_DEBUG{true, env::TRACE_DEBUG, env::TRACE_DEBUG, env::TRACE_OFF, nullptr, nullptr,
                                              false};
constexpr kit::FailurePolicy ANSWER_TWO{true, env::TRACE_DEBUG, env::TRACE_DEBUG, env::TRACE_OFF, "2", nullptr, false};

const kit::MethodFrameRows VOLUME_METHOD_FRAME{"StorageVolumeProvider::executeMethod", "volume not found", "4", "1",
                                               VOLUME_FRAME};

// clang-format off
const VolumeRow VOLUME_METHODS[] = {
    {"setlocationindicator",  "StorageVolumeProvider::setLocationIndicator",  RETHROW_AT_DEBUG, &StorageVolumeProvider::setLocationIndicator},
    {"clearbadblocks",        "StorageVolumeProvider::clearBadBlocks",        kit::PASS_ON,     &StorageVolumeProvider::clearBadBlocks},
    {"secureerasestart",      "StorageVolumeProvider::secureEraseStart",      ANSWER_TWO,       &StorageVolumeProvider::secureEraseStart},
    {"secureerasestop",       "StorageVolumeProvider::secureEraseStop",       ANSWER_TWO,       &StorageVolumeProvider::secureEraseStop},
    {"setdefaultcachepolicy", "StorageVolumeProvider::setdefaultCachePolicy", ANSWER_TWO,       &StorageVolumeProvider::setdefaultCachePolicy},
    {"startinitialization",   "StorageVolumeProvider::startInitialization",   ANSWER_TWO,       &StorageVolumeProvider::startInitialization},
    {"setpistatedisable",     "StorageVolumeProvider::setPIStateDisable",     ANSWER_TWO,       &StorageVolumeProvider::setPIStateDisable},
    {"sharehastoragevolume",  "StorageVolumeProvider::ShareHAStorageVolume",  ANSWER_TWO,       &StorageVolumeProvider::ShareHAStorageVolume},
};
// clang-format on

const kit::MethodFrame<StorageVolumeProvider, VolumeTarget> VOLUME_METHOD_RUNNER{VOLUME_METHOD_FRAME,
                                                                                  kit::rows(VOLUME_METHODS)};

// The volume's controller; a volume without one fails the method step with `message`.
vxk::dtype::InternalController* volumeController(const kit::MethodCall<VolumeTarget>& call, const char* message) {
    QVK_VERIFY(call.target.controller != nullptr, call.name, message);
    return call.target.controller;
}

// A required in-parameter: absent or null is traced and answered "5" by the caller.
const CimValue* volumeParameter(const kit::MethodCall<VolumeTarget>& call, const char* name) {
    return kit::requiredParameter(call.inArgs, name, call.name);
}

} // namespace

VolumeTarget StorageVolumeProvider::target(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request&) {
    vxk::dtype::VirtualDisk* volume = asVolume(object, "StorageVolumeProvider::executeMethod", "vd Object is NULL");
    return VolumeTarget{volume->getOID(), dynamic_cast<vxk::dtype::InternalController*>(volume->getTopLevelSystem()),
                        volume->getValueAttributeInt(vdattr::TARGET_ID), volume->getValueAttributeInt(vdattr::REF),
                        volume->getValueAttributeInt(vdattr::PI_TYPE)};
}

CimValue StorageVolumeProvider::executeMethod(const cim::adap::CimObjectPath& path, const std::string& methodName,
                                              const cim::adap::CimPropertyMap& inArgs,
                                              cim::adap::CimPropertyMap& outArgs) {
    return VOLUME_METHOD_RUNNER.run(*this, path, methodName, inArgs, outArgs);
}

CimValue StorageVolumeProvider::setLocationIndicator(Call& call) {
    if (call.inArgs.size() > 1) {
        env::Trace::traceDebugFormat("%s: Invalid input parameter count", call.name);
        return volumeResult(RETURN_INVALID_PARAMETER);
    }
    const CimValue* indicator = volumeParameter(call, PARAM_INDICATOR_ON);
    if (indicator == nullptr)
        return volumeResult(RETURN_INVALID_PARAMETER);
    std::string const text = indicator->getValue();
    if (text != cim::adap::BOOLEAN_TRUE && text != cim::adap::BOOLEAN_FALSE) {
        env::Trace::traceDebugFormat("%s: Parameter IndicatorOn is not valid", call.name);
        return volumeResult(RETURN_INVALID_PARAMETER);
    }
    vxk::dtype::InternalController* controller = volumeController(call, "Top level system was not found");
    auto const targetId = static_cast<std::uint8_t>(call.target.targetId);
    std::uint32_t status = 0;
    if (text == cim::adap::BOOLEAN_TRUE) {
        env::Trace::traceDebugFormat("%s: Setting volume locator to ON.", call.name);
        status = controller->locateVolume(targetId, 0);
        if (status != 0)
            env::Trace::traceDebugFormat("%s: locateVolume returned Error: %u", call.name, status);
    } else {
        env::Trace::traceDebugFormat("%s: Setting volume locator to OFF.", call.name);
        status = controller->stopLocateVolume(targetId);
        if (status != 0)
            env::Trace::traceDebugFormat("%s: stopLocateVolume returned Error: %u", call.name, status);
    }
    if (status != 0)
        return volumeResult(RETURN_FAILED);
    env::Trace::traceDebugFormat("%s: operation setLocationIndicator is successful ", call.name);
    return volumeResult(RETURN_JOB_COMPLETED_WITH_NO_ERROR);
}

CimValue StorageVolumeProvider::setdefaultCachePolicy(Call& call) {
    const CimValue* policyValue = volumeParameter(call, "Policy");
    if (policyValue == nullptr)
        return volumeResult(RETURN_INVALID_PARAMETER);
    std::uint32_t const policy = env::System::stringToUnsignedInt(policyValue->getValue());
    static const std::uint32_t valid[] = {0, 1, 4, 5, 17, 21, 96, 97, 100, 101, 113, 117};
    bool known = false;
    for (std::uint32_t v : valid)
        known = known || v == policy;
    if (!known) {
        env::Trace::traceDebugFormat("%s: Parameter Policy %d is not valid  ", call.name, static_cast<int>(policy));
        return volumeResult(RETURN_INVALID_PARAMETER);
    }
    env::Trace::traceDebugFormat("%s: Parameter Policy %d  is valid ", call.name, static_cast<int>(policy));
    vxk::dtype::InternalController* controller = volumeController(call, "Top level system was not found");
    std::uint32_t const status = controller->setLdCachePolicy(static_cast<int>(call.target.ref),
                                                              static_cast<int>(policy), call.target.oid);
    env::Trace::traceDebugFormat("%s: setdefaultCachePolicy returned: %u", call.name, status);
    return volumeResult(busyOrFailed(status));
}

CimValue StorageVolumeProvider::startInitialization(Call& call) {
    const CimValue* typeValue = volumeParameter(call, "Type");
    if (typeValue == nullptr)
        return volumeResult(RETURN_INVALID_PARAMETER);
    auto const type = static_cast<std::int32_t>(env::System::stringToUnsignedInt(typeValue->getValue()));
    if (type < 0 || type > 1) {
        env::Trace::traceDebugFormat("%s: Parameter Type is Wrong", call.name);
        return volumeResult(RETURN_INVALID_PARAMETER);
    }
    vxk::dtype::InternalController* controller = volumeController(call, "Top level system was not found");
    std::string jobId;
    std::uint32_t const status = controller->startVolumeInitialization(
        static_cast<int>(call.target.ref),
        type == 0 ? vxk::dtype::InternalController::INIT_FULL : vxk::dtype::InternalController::INIT_FAST, jobId);
    env::Trace::traceDebugFormat("%s: startVolumeInitialization returned: %u", call.name, status);
    return volumeResult(busyOrFailed(status));
}

CimValue StorageVolumeProvider::setPIStateDisable(Call& call) {
    vxk::dtype::InternalController* controller = volumeController(call, "topLevelSystem pointer was not found");
    if (call.target.piType == 0) {
        env::Trace::traceDebugFormat("%s: StorageVolume is not PI enabled!", call.name);
        return volumeResult(RETURN_FAILED);
    }
    std::uint32_t const status = controller->disableVolumePIState(static_cast<int>(call.target.ref));
    return volumeResult(status == 0 ? RETURN_SUCCESS : RETURN_FAILED);
}

CimValue StorageVolumeProvider::ShareHAStorageVolume(Call& call) {
    const CimValue* flag = volumeParameter(call, "nonShareVD");
    if (flag == nullptr)
        return volumeResult(RETURN_INVALID_PARAMETER);
    std::string const text = fwk::utl::UtilDtype::toUpper(flag->getValue());
    if (text != cim::adap::BOOLEAN_TRUE && text != cim::adap::BOOLEAN_FALSE) {
        env::Trace::traceDebugFormat("%s: Parameter nonShareVD is not valid", call.name);
        return volumeResult(RETURN_INVALID_PARAMETER);
    }
    vxk::dtype::InternalController* controller = volumeController(call, "Top level system was not found");
    std::uint32_t const status =
        controller->ShareHAStorageVolume(static_cast<std::uint8_t>(call.target.ref & 0xFF), text == cim::adap::BOOLEAN_TRUE);
    std::string const code = status == 0   ? RETURN_SUCCESS
                             : status == 1 ? RETURN_METHOD_NOT_SUPPORTED
                             : status == 5 ? RETURN_INVALID_PARAMETER
                                           : RETURN_FAILED;
    env::Trace::traceDebugFormat("%s: ShareHAStorageVolume returned : %s", call.name, code.c_str());
    return volumeResult(code);
}

CimValue StorageVolumeProvider::clearBadBlocks(Call& call) {
    vxk::dtype::InternalController* controller = volumeController(call, "topLevelSystem pointer was not found");
    std::string const status = std::to_string(controller->clearBadBlocks(static_cast<std::uint32_t>(call.target.targetId)));
    if (status == RETURN_SUCCESS)
        return volumeResult(RETURN_SUCCESS);
    return volumeResult(status == OTHER ? RETURN_NOTSUPPORTED : RETURN_FAILED);
}

CimValue StorageVolumeProvider::secureEraseStart(Call& call) {
    std::uint8_t patterns[2] = {0, 0};
    int deleteFlag = 0;
    std::uint32_t type = 0;
    if (!diskdrivelite::readEraseArguments(call.inArgs, call.name, type, patterns))
        return volumeResult(RETURN_INVALID_PARAMETER);
    auto const deleteVD = call.inArgs.find("deleteVD");
    if (deleteVD != call.inArgs.end() && !deleteVD->second.isNul()) {
        deleteFlag = static_cast<std::int32_t>(env::System::stringToUnsignedInt(deleteVD->second.getValue()));
        if (deleteFlag < 0 || deleteFlag > 1) {
            env::Trace::traceDebugFormat("%s: Parameter deleteVD is Wrong", call.name);
            return volumeResult(RETURN_INVALID_PARAMETER);
        }
    }
    vxk::dtype::InternalController* controller = volumeController(call, "Top level system was not found");
    bool jobCreated = false;
    std::string jobId;
    std::uint32_t const status = controller->secureEraseStartLD(static_cast<std::uint32_t>(call.target.ref), patterns[0],
                                                                patterns[1], type, deleteFlag, jobCreated, jobId);
    if (jobCreated)
        call.outArgs.emplace(JOB, CimValue(jobReference(getDispatcher(), "LdSecureEraseJob",
                                                        typeid(vxk::dtype::LdSecureEraseJobComponent), jobId, call.name),
                                           cim::adap::REF));
    env::Trace::traceDebugFormat("%s: SecureStartErase returned: %u", call.name, status);
    return volumeResult(busyOrFailed(status));
}

CimValue StorageVolumeProvider::secureEraseStop(Call& call) {
    if (!call.inArgs.empty()) {
        env::Trace::traceDebugFormat("%s: input parameters are not supported for this method", call.name);
        return volumeResult(RETURN_INVALID_PARAMETER);
    }
    vxk::dtype::InternalController* controller = volumeController(call, "Top level system was not found");
    std::uint32_t const status = controller->secureEraseStopLD(static_cast<std::uint32_t>(call.target.ref));
    env::Trace::traceDebugFormat("%s: secureEraseStop returned: %u", call.name, status);
    return volumeResult(busyOrFailed(status));
}

} // namespace cim::prov::smi13::dod::blockservices
