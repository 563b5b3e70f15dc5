#include "cim/prov/smi13/dod/blockservices/StorageVolumeViewProvider.h"

#include "cim/prov/smi13/DodConstant.h"
#include "cim/prov/smi13/dod/blockservices/VolumeSupport.h"
#include "cim/prov/smi13/dod/diskdrivelite/DriveSupport.h"
#include "env/Constants.h"
#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/Trace.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/TupleAttribute.h"
#include "fwk/dtype/ValueAttribute.h"
#include "vxk/dtype/Array.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/dtype/VirtualDisk.h"

#include <map>
#include <typeinfo>

namespace cim::prov::smi13::dod::blockservices {

namespace kit = cim::prov::kit;
namespace dl = cim::prov::smi13::dod::diskdrivelite;
using VolumeView = VolumeViewValues;
using namespace cim::prov::kit::types;

const char* const StorageVolumeViewProvider::STORAGEVOLUME = "StorageVolume";
const char* const StorageVolumeViewProvider::SHARED_PROPERTY = "SharedProperty";

namespace {

constexpr char VOLUME_VIEW_KEY_CONTEXT[] = "StorageVolumeViewProvider::populateKeyAttributes";
constexpr char VOLUME_VIEW_CONTEXT[] = "StorageVolumeViewProvider::populateNonKeyAttributes";
constexpr char NAME_CONTEXT[] = "StorageVolumeViewProvider::getElementName";
constexpr RaidLevelTexts VIEW_RAID_TEXTS{"RAID_0", "RAID_1", "RAID_5", "RAID_6", "RAID_10", "RAID_50", "RAID_60", "RAID_1E"};

// The request's slot of a controller's drives with a full bad-block table.
constexpr int SLOT_FULL_BAD_BLOCK_TABLES = kit::SLOT_PROVIDER + 43;

bool found(const VolumeView& v) { return v.inventoryFound; }
bool line(const VolumeView& v) { return v.inventoryFound && v.controllerLine; }
bool flag(const VolumeView& v, int id) { return v.attributes.number(id) != 0; }

// The flags the rows below show as booleans or turn into other values; copied with the rows.
constexpr int FLAGS[] = {vdattr::IS_SSCD,      vdattr::IS_SSCDEC,  vdattr::IS_CONSISTENT,
                         vdattr::PINNED_CACHE, vdattr::BAD_BLOCKS, vdattr::DEFAULT_CACHE_POLICY};

// clang-format off
const kit::AttributeRow<VolumeView> ATTRIBUTE_ROWS[] = {
    {"SVNumberOfBlocks",     UINT64, vdattr::SIZE,                 &found},
    {"SVConsumableBlocks",   UINT64, vdattr::SIZE,                 &found},
    {"SVName",               STRING, vdattr::VPD_PAGE83,           &found},
    {"SVKeelPathWBEnabled",  UINT8,  vdattr::KEEL_PATH_WB_ENABLED, &found},
    {"SVTargetID",           UINT8,  vdattr::TARGET_ID,            &found},
    {"SVRefID",              UINT32, vdattr::REF_SEQ_NUM,                  &found},
    {"SVPRL",                STRING, vdattr::PRL,                  &found},
    {"SVRLQ",                STRING, vdattr::RLQ,                          &found},
    {"SVSRL",                STRING, vdattr::SRL,                          &found},
    {"SVStripeSize",         UINT8,  vdattr::STRIPE_SIZE,          &found},
    {"SVNumOfDrives",        UINT8,  vdattr::NUM_DRIVES,           &found},
    {"SVSpanDepth",          UINT8,  vdattr::SPAN_DEPTH,           &found},
    {"SVInitState",          UINT8,  vdattr::INIT_STATE,                   &found},
    {"SVEncryptionType",     UINT8,  vdattr::ENCRYPTION_TYPE,      &found},
    {"SVCurrentCachePolicy", STRING, vdattr::CURRENT_CACHE_POLICY, &found},
    {"SVDiskCachePolicy",    STRING, vdattr::DISK_CACHE_POLICY,            &found},
};
// clang-format on

template <typename Read>
auto when(bool (*condition)(const VolumeView&), Read read) {
    return [condition, read](const VolumeView& v) -> kit::Value { return condition(v) ? kit::Value(read(v)) : kit::Value(); };
}
auto always(std::string VolumeView::*member) {
    return [member](const VolumeView& v) -> kit::Value { return v.*member; };
}
auto ifFound(std::string VolumeView::*member) {
    return [member](const VolumeView& v) -> kit::Value { return found(v) ? kit::Value(v.*member) : kit::Value(); };
}
auto fixed(const char* text) {
    return [text](const VolumeView& v) -> kit::Value { return found(v) ? kit::Value(text) : kit::Value(); };
}
auto booleanOf(int id) {
    return [id](const VolumeView& v) -> kit::Value { return found(v) ? kit::boolean(flag(v, id)) : kit::Value(); };
}
auto listOf(std::vector<std::string> VolumeView::*member) {
    return [member](const VolumeView& v) -> kit::Value { return found(v) ? kit::Value::list(v.*member) : kit::Value(); };
}
std::string dataRedundancyGoal(const VolumeView& v) { return v.level == 1 || v.level == 18 ? "2" : "1"; }
std::string packageRedundancy(const VolumeView& v) { return v.level == 0 ? "0" : v.level == 6 ? "2" : "1"; }
long long defaultPolicy(const VolumeView& v) { return v.attributes.number(vdattr::DEFAULT_CACHE_POLICY); }
long long currentPolicy(const VolumeView& v) { return v.attributes.number(vdattr::CURRENT_CACHE_POLICY); }

const kit::PropertyRow<VolumeView> COMPUTED_ROWS[] = {
    {"SVAffectedComponent", STRING, [](const VolumeView& v) -> kit::Value { return v.sas + v.targetId; }},
    {"SVAffectedComponent_ForegroundInitJob", STRING, always(&VolumeView::foregroundJob)},
    {"SVStoragePool_InstanceID", STRING, [](const VolumeView& v) -> kit::Value { return v.sas + "_Storage Pool_" + v.pool; }},
    {"SVUserDataStripeDepth", UINT64, always(&VolumeView::stripeDepth)},
    {"SVUserDataStripeDepthMax", UINT64, always(&VolumeView::stripeDepth)},
    {"SVUserDataStripeDepthMin", UINT64, always(&VolumeView::stripeDepth)},
    {"SVExtentStripeLength", UINT64, always(&VolumeView::drives)},
    {"SVExtentStripeLengthMax", UINT16, always(&VolumeView::drives)},
    {"SVExtentStripeLengthMin", UINT16, always(&VolumeView::drives)},
    {"SVElementName", STRING, always(&VolumeView::elementName)},
    {"SVOtherIdentifyingInfo", STRING, [](const VolumeView& v) { return kit::Value::list({v.targetId}); }},
    {"SVNameFormat", UINT16, kit::constant("9")},
    {"SVBlockSize", UINT64, always(&VolumeView::blockSize)},
    {"SVMirrororParityInformationBlocks", UINT64, ifFound(&VolumeView::parityBlocks)},
    {"SVIsBasedOnUnderlyingRedundancy", BOOLEAN, [](const VolumeView& v) { return found(v) ? kit::boolean(v.level != 0) : kit::Value(); }},
    {"SVDataRedundancy", UINT16, when([](const VolumeView& v) { return found(v) && v.state == 3; },
                                      [](const VolumeView& v) { return std::string(v.level == 1 ? "2" : "1"); })},
    {"SVPackageRedundancy", UINT16, when(&found, packageRedundancy)},
    {"SVIsSSCD", BOOLEAN, booleanOf(vdattr::IS_SSCD)},
    {"SVIsSSCDEC", BOOLEAN, booleanOf(vdattr::IS_SSCDEC)},
    {"SVCacheEnabled", BOOLEAN, booleanOf(vdattr::CACHE_ENABLED)},
    {"SVIsLDCached", BOOLEAN, booleanOf(vdattr::IS_LD_CACHED)},
    {"SVOperationalStatus", UINT16, listOf(&VolumeView::status)},
    {"SVStatusDescriptions", STRING, listOf(&VolumeView::descriptions)},
    {"SVExtentStatus", UINT16, listOf(&VolumeView::extentStatus)},
    {"SVHealthState", UINT16, when(&found, [](const VolumeView& v) {
         return volumeStateShown(v.state, UnknownVolumeState::SHOWN_EMPTY).health;
     })},
    {"SVNoSinglePointOfFailure", BOOLEAN, fixed("FALSE")},
    {"SVDeltaReservation", UINT8, fixed("100")},
    {"SVIsConsistent", BOOLEAN, booleanOf(vdattr::IS_CONSISTENT)},
    {"SVIsCachePinned", BOOLEAN, booleanOf(vdattr::PINNED_CACHE)},
    {"SVBadBlocksExist", BOOLEAN, booleanOf(vdattr::BAD_BLOCKS)},
    // The volume's storage setting.
    {"SSPIType", UINT32, [](const VolumeView& v) { return found(v) && !v.settingPIType.empty() ? kit::Value(v.settingPIType) : kit::Value(); }},
    {"SSElementName", STRING, ifFound(&VolumeView::settingName)},
    {"SSNoSinglePointOfFailure", BOOLEAN, when(&found, [](const VolumeView& v) { return std::string(v.settingName == "RAID_0" ? "FALSE" : "TRUE"); })},
    {"SSDataRedundancyGoal", UINT16, when(&found, dataRedundancyGoal)},
    {"SSDataRedundancyMax", UINT16, when(&found, dataRedundancyGoal)},
    {"SSDataRedundancyMin", UINT16, when(&found, dataRedundancyGoal)},
    {"SSPackageRedundancyGoal", UINT16, when(&found, packageRedundancy)},
    {"SSPackageRedundancyMax", UINT16, when(&found, packageRedundancy)},
    {"SSPackageRedundancyMin", UINT16, when(&found, packageRedundancy)},
    {"SSUserDataStripeDepth", UINT64, ifFound(&VolumeView::stripeDepth)},
    {"SSUserDataStripeDepthMax", UINT64, ifFound(&VolumeView::stripeDepth)},
    {"SSUserDataStripeDepthMin", UINT64, ifFound(&VolumeView::stripeDepth)},
    {"SSChangeableType", UINT16, fixed("0")},
    {"SSExtentStripeLength", UINT16, ifFound(&VolumeView::drives)},
    {"SSExtentStripeLengthMax", UINT16, ifFound(&VolumeView::drives)},
    {"SSExtentStripeLengthMin", UINT16, ifFound(&VolumeView::drives)},
    {"SSParityLayout", UINT16, fixed("2")},
    // The controller line's cache usages.
    {"SVIOPolicy", UINT16, when(&line, [](const VolumeView& v) { return std::string(defaultPolicy(v) == 0 ? "0" : "1"); })},
    {"SVCacheUsage", UINT16, when(&line, [](const VolumeView& v) { return cacheUsage(defaultPolicy(v)); })},
    {"SVCurrentWriteCacheUsage", UINT16, when(&line, [](const VolumeView& v) { return writeCacheUsage(currentPolicy(v)); })},
    {"SVDefaultWriteCacheUsage", UINT16, when(&line, [](const VolumeView& v) { return writeCacheUsage(defaultPolicy(v)); })},
    {"SVReadCacheUsage", UINT16, when(&line, [](const VolumeView& v) { return readCacheUsage(defaultPolicy(v)); })},
};

const std::vector<kit::PropertyRow<VolumeView>>& VOLUME_VIEW_PROPERTY_ROWS =
    env::lasting(kit::joined(kit::rows(COMPUTED_ROWS), kit::propertyRows(kit::rows(ATTRIBUTE_ROWS), &VolumeView::attributes)));

const kit::PropertyRow<VolumeView> VOLUME_VIEW_KEY_ROWS[] = {
    {"SVSystemCreationClassName", STRING, [](const VolumeView& v) { return v.systemClass.empty() ? kit::Value() : kit::Value(v.systemClass); }},
    {"SVCreationClassName", STRING, kit::constant("QVK_StorageVolumeView")},
    {"SVDeviceID", STRING, [](const VolumeView& v) -> kit::Value { return v.sas + "_" + v.targetId; }},
    {"SVSystemName", STRING, [](const VolumeView& v) -> kit::Value { return v.sas; }},
    {"ResourceType", UINT16, kit::constant("4")},
};

const kit::KeyCodec VOLUME_VIEW_KEY{"SVDeviceID", kit::KeyForm::FIRST_UNDERSCORE, nullptr,
                             {nullptr, env::TRACE_OFF, kit::NO_LIST, kit::WITHOUT_PATH,
                              kit::AbsentKey::FAILS}, "SVSystemName"};

const kit::ClassRows<VolumeView> VOLUME_VIEW_ROWS{"StorageVolumeViewProvider", "StorageVolumeView", VOLUME_VIEW_KEY, kit::rows(VOLUME_VIEW_KEY_ROWS),
                                     kit::rows(VOLUME_VIEW_PROPERTY_ROWS)};

vxk::dtype::VirtualDisk* asVolume(fwk::dtype::RepositoryObject* object, const char* context) {
    auto* volume = dynamic_cast<vxk::dtype::VirtualDisk*>(object);
    QVK_VERIFY(volume != nullptr, context, "vd Object is NULL");
    return volume;
}

// ",<id>,<id>,...," of the device ids whose (first) drive under `root` has a full bad-block table.
std::string fullBadBlockTablesOf(vxk::dtype::InternalController* root) {
    dl::ObjectList drives =
        dl::ownedList(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(root, typeid(vxk::dtype::PhysicalDrive)));
    std::map<long long, bool> full;
    for (fwk::dtype::RepositoryObject* drive : *drives) {
        QVK_VERIFY(dynamic_cast<vxk::dtype::PhysicalDrive*>(drive) != nullptr, VOLUME_VIEW_CONTEXT, "PhysicalDrive Object is NULL");
        full.emplace(drive->getValueAttributeInt(dl::pdattr::REF_DEVICE_ID),
                     drive->getValueAttributeInt(dl::pdattr::BAD_BLOCK_FULL) != 0);
    }
    std::string text = ",";
    for (auto const& entry : full)
        if (entry.second)
            text += std::to_string(entry.first) + ",";
    return text;
}

} // namespace

std::string mirrorOrParityBlocks(long long level, long long size, long long drives) {
    switch (level) {
    case 1:
    case 18:
        return std::to_string(size / 2);
    case 5:
        return drives > 1 ? std::to_string(size / (drives - 1)) : std::string();
    case 6:
        return drives > 2 ? std::to_string((size / (drives - 2)) * 2) : std::string();
    default:
        return std::string();
    }
}

std::string writeCacheUsage(long long policy) {
    if ((policy & 0x01) != 0)
        return (policy & 0x10) != 0 ? "0" : "1";
    return "2";
}

std::string readCacheUsage(long long policy) {
    if ((policy & 0x04) != 0)
        return (policy & 0x08) != 0 ? "1" : "0";
    return "2";
}

std::string cacheUsage(long long policy) {
    bool const high = (policy & 0x40) != 0;
    bool const low = (policy & 0x20) != 0;
    return high && low ? "0" : high ? "1" : low ? "2" : "3";
}

StorageVolumeViewProvider::StorageVolumeViewProvider(cim::prov::ProviderFacade* dispatcher)
    : RowProvider(dispatcher, VOLUME_VIEW_ROWS) {}

StorageVolumeViewProvider::~StorageVolumeViewProvider() = default;

std::string StorageVolumeViewProvider::getElementName(fwk::dtype::RepositoryObject* controller,
                                                      fwk::dtype::RepositoryObject* volume) {
    return volumeRaidLevelName(controller, volume, NAME_CONTEXT, VIEW_RAID_TEXTS);
}

kit::ObjectList StorageVolumeViewProvider::all() {
    return dl::ownedList(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(vxk::dtype::VirtualDisk)));
}

kit::ObjectList StorageVolumeViewProvider::byKey(const kit::ParsedKey& key) {
    env::FunctionLogger fl("StorageVolumeViewProvider::getMappedObjectList");
    dl::ObjectList volumes = all();
    auto result = std::make_unique<fwk::rep::RepositoryObjectList>();
    for (fwk::dtype::RepositoryObject* object : *volumes) {
        vxk::dtype::VirtualDisk* volume = asVolume(object, fl.name());
        if (volume->getValueAttributeStr(vdattr::TARGET_ID) != key.tail)
            continue;
        vxk::dtype::InternalController* root = dl::controllerOf(volume, fl.name(), "icObj Object is NULL");
        if (controllerSasAddress(root) == key.scope) {
            result->push_back(volume);
            break;
        }
    }
    return result;
}

VolumeViewValues StorageVolumeViewProvider::keySnapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    vxk::dtype::VirtualDisk* volume = asVolume(object, VOLUME_VIEW_KEY_CONTEXT);
    vxk::dtype::InternalController* root = dl::controllerOf(volume, VOLUME_VIEW_KEY_CONTEXT, "Top Level System  is NULL");
    VolumeView view;
    view.controllerLine = root->isQVController();
    if (view.controllerLine)
        view.systemClass = env::VENDOR_STRING + UNDERSCORE + QUORVANHBA;
    else if (!root->isITCtrlTLS())
        view.systemClass = env::VENDOR_STRING + UNDERSCORE + INTEGRATED_RAID;
    view.sas = controllerSasAddress(root);
    view.targetId = volume->getValueAttributeStr(vdattr::TARGET_ID);
    return view;
}

VolumeViewValues StorageVolumeViewProvider::snapshot(fwk::dtype::RepositoryObject* object, kit::Request& request) {
    VolumeView view = keySnapshot(object, request);
    vxk::dtype::VirtualDisk* volume = asVolume(object, VOLUME_VIEW_CONTEXT);
    vxk::dtype::InternalController* root = dl::controllerOf(volume, VOLUME_VIEW_CONTEXT, "icObj Object is NULL");
    env::Trace::traceDebugFormat("%s - getting the PD for the LD", VOLUME_VIEW_CONTEXT);

    // The block size of the volume's first drive, read from the stored drive.
    std::string userBlockSize;
    std::string emulatedBlockSize;
    root->getBlockSizedata(volume, userBlockSize, emulatedBlockSize);
    if (std::uint32_t const size = knownBlockSize(userBlockSize))
        BLOCK_SIZE = size;
    view.blockSize = reportedBlockSize(userBlockSize);

    std::uint32_t const controllerId = root->getControllerId();
    long long const spanDepth = volume->getValueAttributeInt(vdattr::SPAN_DEPTH);

    // The array of the first span (a volume without spans has none: it fails below).
    fwk::dtype::CollectionAttribute* spans = volume->getCollectionAttribute(vdattr::SPAN);
    QVK_VERIFY(spans != nullptr, VOLUME_VIEW_CONTEXT, "CollectionAttribute is NULL ");
    std::string arrayOid;
    {
        fwk::dtype::CollectionIterator span = spans->iterator();
        fwk::dtype::TupleAttribute* first = span.hasNext() ? span.nextTuple() : nullptr;
        if (first != nullptr && first->getValueAttribute(vdattr::SPAN_ARRAY_OID) != nullptr)
            arrayOid = first->getStrValue(vdattr::SPAN_ARRAY_OID);
    }
    dl::ObjectList arrays = dl::objectsWithText(nullptr, arrayOid, vxk::dtype::Array::KEY_ARRAY_OID, typeid(vxk::dtype::Array));
    fwk::dtype::RepositoryObject* array = nullptr;
    long long arrayRef = 0;
    for (fwk::dtype::RepositoryObject* candidate : *arrays) {
        QVK_VERIFY(dynamic_cast<vxk::dtype::Array*>(candidate) != nullptr, VOLUME_VIEW_CONTEXT, "Dynamic_cast failed, NULL array pointer");
        vxk::dtype::InternalController* owner = dl::controllerOf(candidate, VOLUME_VIEW_CONTEXT, "icObj");
        array = candidate;
        arrayRef = candidate->getValueAttributeInt(vxk::dtype::Array::KEY_ARRAY_REF);
        if (controllerSasAddress(owner) == view.sas) {
            env::Trace::traceDebugFormat("%s: Filtered out Array OID = %s", VOLUME_VIEW_CONTEXT,
                                         candidate->getValueAttributeStr(vxk::dtype::Array::KEY_ARRAY_OID).c_str());
            break;
        }
    }
    QVK_VERIFY(array != nullptr, VOLUME_VIEW_CONTEXT, "NULL array pointer, failed to find array");
    env::Trace::traceInfoFormat("%s: getting pool id", VOLUME_VIEW_CONTEXT);
    view.pool = array->getValueAttributeStr(vxk::dtype::Array::KEY_POOL_OID);
    env::Trace::traceDebugFormat("%s: volRefId %s: spanDepth = %lld, got Pool_id = %s", VOLUME_VIEW_CONTEXT, view.targetId.c_str(),
                                 spanDepth, view.pool.c_str());

    view.foregroundJob = std::string(STORAGEVOLUME) + "_" + std::to_string(controllerId) + "_" + view.targetId;
    view.stripeDepth = std::to_string(std::uint64_t{512} << (volume->getValueAttributeInt(vdattr::STRIPE_SIZE) & 0x3F));
    view.drives = volume->getValueAttributeStr(vdattr::NUM_DRIVES);
    view.elementName = view.controllerLine ? volume->getValueAttributeStr(vdattr::NAME)
                                           : std::string(STORAGEVOLUME) + "_" + view.targetId;

    vxk::dtype::Controller* inventory = dl::inventoryBySas(view.sas, VOLUME_VIEW_CONTEXT);
    if (inventory == nullptr) {
        env::Trace::traceErrorFormat("%s: Controller not found", VOLUME_VIEW_CONTEXT);
        return view;
    }
    view.inventoryFound = true;
    view.level = volume->getValueAttributeInt(vdattr::PRL);
    view.state = volume->getValueAttributeInt(vdattr::STATE);
    view.parityBlocks = mirrorOrParityBlocks(view.level, volume->getValueAttributeInt(vdattr::SIZE),
                                             volume->getValueAttributeInt(vdattr::NUM_DRIVES));
    for (int id : FLAGS)
        view.attributes.read(*volume, id);
    // A family that cannot tell a volume's allowed operations stores neither cache flag: such a
    // volume is not cache-enabled.
    view.attributes.readIfAny(*volume, vdattr::CACHE_ENABLED);
    view.attributes.readIfAny(*volume, vdattr::IS_LD_CACHED);
    kit::readAttributes(*volume, kit::rows(ATTRIBUTE_ROWS), view, view.attributes);
    env::Trace::traceDebugFormat("%s: Adding SVCacheEnabled = %s & SVIsLDCached = %s", VOLUME_VIEW_CONTEXT,
                                 view.attributes.text(vdattr::CACHE_ENABLED).c_str(),
                                 view.attributes.text(vdattr::IS_LD_CACHED).c_str());

    VolumeStateShown const shown = volumeStateShown(view.state, UnknownVolumeState::SHOWN_EMPTY);
    view.status = {shown.status};
    if (shown.description)
        view.descriptions = {*shown.description};
    if (!view.controllerLine) {
        // The drives are listed by the card, after the read hold (readCard).
        view.controller = root;
        view.fullBadBlockTables =
            request.text(root->getOID(), SLOT_FULL_BAD_BLOCK_TABLES, [root]() { return fullBadBlockTablesOf(root); });
    }

    bool const spare = protectedBySpare(root, arrayRef, "StorageVolumeViewProvider::populateNonKeyAttributes()");
    view.extentStatus = volumeExtentStatus(spare, flag(view, vdattr::BAD_BLOCKS), flag(view, vdattr::PINNED_CACHE));

    view.settingName = getElementName(inventory, volume);
    if (view.controllerLine || root->isIR2CtrlTLS() || root->isIR3CtrlTLS())
        view.settingPIType = volume->getValueAttributeStr(vdattr::PI_TYPE);
    if (view.controllerLine) {
        env::Trace::traceDebugFormat("%s -   currentCachePolicy: %d", VOLUME_VIEW_CONTEXT, static_cast<int>(currentPolicy(view)));
        env::Trace::traceDebugFormat("%s -   defualtCachePolicy: %d", VOLUME_VIEW_CONTEXT, static_cast<int>(defaultPolicy(view)));
    }
    return view;
}

void StorageVolumeViewProvider::readCard(VolumeViewValues& view) {
    if (view.controller == nullptr)
        return;
    std::vector<int> deviceIds;
    auto const targetId = static_cast<std::uint8_t>(std::stoul(view.targetId));
    if (view.controller->getAssociatedPhysicalDrives(targetId, deviceIds) != 0) {
        env::Trace::traceDebugFormat("%s getAssociatedPhysicalDrives failed", VOLUME_VIEW_CONTEXT);
        return;
    }
    for (int deviceId : deviceIds) {
        if (view.fullBadBlockTables.find("," + std::to_string(deviceId) + ",") != std::string::npos) {
            view.status.push_back("7");
            view.descriptions.push_back("NonRecoverableError");
            return;
        }
    }
}

} // namespace cim::prov::smi13::dod::blockservices
