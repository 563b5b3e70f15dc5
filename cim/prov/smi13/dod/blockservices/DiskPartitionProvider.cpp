/*
 * Lists the partitions found on volumes and physical drives, one PartitionDetails for each entry
 * of a partition table. Every entry point ends in partitions(), which has diskPartitionTargets
 * choose the objects, asks their controllers for the tables, and has populatePartitionDetails turn
 * the tables into details. Between those steps a DiskPartitionTarget carries OIDs and card ids,
 * since pointers taken under the first read lock are not kept once it is released. The DeviceID
 * text built by the key rows is the same text that diskPartitionTargets takes apart, so the two
 * must change together.
 */
#include "cim/prov/smi13/dod/blockservices/DiskPartitionProvider.h"

#include "cim/prov/Request.h"
#include "cim/prov/smi13/DodConstant.h"
#include "cim/prov/smi13/dod/base/ControllerQuery.h"
#include "cim/prov/smi13/dod/base/RequestDetails.h"
#include "cim/prov/smi13/dod/blockservices/VolumeSupport.h"
#include "cim/prov/smi13/dod/diskdrivelite/DriveSupport.h"
#include "env/Constants.h"
#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/System.h"
#include "env/Trace.h"
#include "fwk/rep/Repository.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/dtype/VirtualDisk.h"

#include <cstdlib>
#include <memory>
#include <typeinfo>
#include <utility>
#include <vector>

namespace cim::prov::smi13::dod::blockservices {

namespace kit = cim::prov::kit;

namespace {

using PartitionInfo = vxk::dtype::InternalController::_DiskPartitionInfo;

// Used both to write a DeviceID and to recognise one, where it also tells a volume's id from a
// drive's.
const char* const PARTITION = "Partition";

// The DeviceID, read whole (an absent key fails as an unchecked read does) by the class's own
// reading below.
const kit::KeyCodec PARTITION_KEY{"DeviceID", kit::KeyForm::TEXT, "", kit::SILENT_REFUSAL};

// clang-format off
const kit::PropertyRow<PartitionDetails> PARTITION_KEYS[] = {
    {"SystemCreationClassName", cim::adap::STRING,  [](const PartitionDetails& p) -> kit::Value {
         return env::VENDOR_STRING + UNDERSCORE + p.classWord; }},
    {"SystemName",              cim::adap::STRING,  [](const PartitionDetails& p) -> kit::Value { return p.systemName; }},
    {"CreationClassName",       cim::adap::STRING,  kit::constant("QVK_DiskPartition")},
    {"DeviceID",                cim::adap::STRING,  [](const PartitionDetails& p) -> kit::Value {
         // For SAS address S, partition 0 of the volume with target id 3 is "S_3_Partition_0", and
         // partition 1 of device 8 in enclosure 252 is "S_252_8_Partition_1". The parsing relies
         // on the "_" separators, so no part before the word may contain one.
         return p.systemName + UNDERSCORE + p.deviceId + UNDERSCORE + PARTITION + UNDERSCORE + p.partitionIndex; }},
};
const kit::PropertyRow<PartitionDetails> PARTITION_PROPERTIES[] = {
    {"Name",                    cim::adap::STRING,  [](const PartitionDetails& p) -> kit::Value { return p.name; }},
    {"StorageVolume_DeviceID",  cim::adap::STRING,  [](const PartitionDetails& p) -> kit::Value {
         // Filled for drives as well as volumes, in spite of the property's name. A look-up by
         // this property compares the same text in lower case, so a change here needs the same
         // change in diskPartitionTargets.
         return p.systemName + UNDERSCORE + p.deviceId; }},
    {"NumberOfBlocks",          cim::adap::UINT64,  [](const PartitionDetails& p) -> kit::Value { return p.numberOfBlocks; }},
    {"BlockSize",               cim::adap::UINT64,  [](const PartitionDetails& p) -> kit::Value { return p.blockSize; }},
    {"IsEmulated",              cim::adap::BOOLEAN, [](const PartitionDetails& p) -> kit::Value {
         // Only a support value of exactly 1 yields true or false; with any other value the row
         // returns a default Value instead of claiming "not emulated".
         if (p.emulationSupported != 1)
             return kit::Value();
         return kit::boolean(p.emulatedBlockSize > 0); }},
    {"Bootable",                cim::adap::BOOLEAN, [](const PartitionDetails& p) -> kit::Value { return p.bootable; }},
};
// clang-format on

const kit::ClassRows<PartitionDetails> PARTITION_ROWS{"DiskPartitionProvider", "DiskPartition", PARTITION_KEY,
                                                      kit::rows(PARTITION_KEYS), kit::rows(PARTITION_PROPERTIES)};

// Cuts `text` at its first "_": the part before goes to `head`, `text` keeps what follows. False
// when there is no "_".
bool cutAtUnderscore(std::string& text, std::string& head) {
    // From "S_3_Partition_0" this takes "S" into head and leaves "3_Partition_0" in text, so
    // repeated calls peel off one part at a time. Without a "_" both strings stay as they were.
    std::string::size_type const underscore = text.find('_');
    if (underscore == std::string::npos)
        return false;
    head = text.substr(0, underscore);
    text.erase(0, underscore + 1);
    return true;
}

} // namespace

DiskPartitionProvider::DiskPartitionProvider(cim::prov::ProviderFacade* facade)
    : DetailProvider(facade, PARTITION_ROWS, "PartitionDetails Object is NULL") {}

DiskPartitionProvider::~DiskPartitionProvider() = default;

std::unique_ptr<fwk::rep::RepositoryObjectList> DiskPartitionProvider::getMappedObjectListOfSystem(
    const fwk::dtype::OID& system) {
    return partitions(nullptr, &system);
}

std::unique_ptr<fwk::rep::RepositoryObjectList> DiskPartitionProvider::getMappedObjectListRelatedBy(
    const std::string& property, const std::vector<std::string>& values, const fwk::dtype::OID& system) {
    // Any other property gives null rather than an empty list; an empty list is the answer when
    // the property is handled but nothing matches.
    if (cim::adap::toLowerAscii(property) != "storagevolume_deviceid")
        return nullptr;
    // The set is searched by exact text, so the values are lower-cased here and the candidates are
    // lower-cased before the comparison.
    std::set<std::string> related;
    for (std::string const& value : values)
        related.insert(cim::adap::toLowerAscii(value));
    return partitions(nullptr, &system, &related);
}

// Adds to the list one PartitionDetails per entry of info, or only the entry numbered index unless
// that is -1. It returns false only when no Controller object is found for the SAS address; an
// absent table or an index beyond the table adds nothing and still returns true. Failed casts
// throw. It reads repository objects, so partitions() calls it under a read lock.
bool DiskPartitionProvider::populatePartitionDetails(fwk::dtype::RepositoryObject* object,
                                                     fwk::rep::RepositoryObjectList& list, const PartitionInfo* info,
                                                     long long index) {
    env::FunctionLogger fl("DiskPartitionProvider::populatePartitionDetails");
    vxk::dtype::InternalController* controller = diskdrivelite::controllerOf(object, fl.name(), "QuorvanHBA Object is NULL");
    std::string const sas = controllerSasAddress(controller);
    vxk::dtype::Controller* inventory = diskdrivelite::inventoryBySas(sas, fl.name());
    if (inventory == nullptr) {
        env::Trace::traceErrorFormat("%s: Controller not found", fl.name());
        return false;
    }
    auto const emulation =
        static_cast<int>(inventory->getValueAttributeInt(diskdrivelite::ctrlattr::SUPPORT_EMULATED_DRIVES));
    env::Trace::traceDebugFormat("%s: Does controller support emulated drives:%d", fl.name(), emulation);
    if (info == nullptr) {
        env::Trace::traceDebugFormat("%s -  drvPartitionInfo object is null", fl.name());
        return true;
    }
    // Bounded by both the reported count and the entries really held, so a count larger than the
    // vector cannot read past its end.
    for (std::uint32_t i = 0; i < info->numPartitions && i < info->partitions.size(); ++i) {
        if (index != -1 && index != static_cast<long long>(i))
            continue;
        PartitionDetails details;
        details.systemName = sas;
        std::string userBlockSize;
        std::string emulatedBlockSize;
        // typeid compares the exact class, so anything that is not precisely a VirtualDisk takes
        // the drive branch and must pass the PhysicalDrive check there.
        if (typeid(*object) == typeid(vxk::dtype::VirtualDisk)) {
            QVK_VERIFY(dynamic_cast<vxk::dtype::VirtualDisk*>(object) != nullptr, fl.name(),
                       "dynamic cast on vd object is failed");
            details.deviceId = object->getValueAttributeStr(vdattr::TARGET_ID);
            // A volume's block sizes are obtained through its controller, whereas a drive carries
            // both as attributes of its own.
            controller->getBlockSizedata(object, userBlockSize, emulatedBlockSize);
        } else {
            QVK_VERIFY(dynamic_cast<vxk::dtype::PhysicalDrive*>(object) != nullptr, fl.name(),
                       "dynamic cast on pd object is failed");
            // Enclosure first, then device: diskPartitionTargets expects this order when it splits
            // a drive's DeviceID.
            details.deviceId = object->getValueAttributeStr(diskdrivelite::pdattr::ENCL_DEVICE_ID) + UNDERSCORE +
                                object->getValueAttributeStr(diskdrivelite::pdattr::REF_DEVICE_ID);
            userBlockSize = object->getValueAttributeStr(diskdrivelite::pdattr::USER_DATA_BLOCK_SIZE);
            emulatedBlockSize = object->getValueAttributeStr(diskdrivelite::pdattr::EMULATED_BLOCK_SIZE);
        }
        // Also the divisor for NumberOfBlocks below, so it has to be non-zero.
        long long const blockSize = diskdrivelite::blockSizeOf(userBlockSize);
        details.blockSize = std::to_string(blockSize);
        details.emulatedBlockSize = env::System::stringToInt(emulatedBlockSize);
        details.emulationSupported = emulation;
        vxk::dtype::InternalController* system = diskdrivelite::controllerOf(object, fl.name(), "topLevelSystem NULL");
        // The tests run in order, and a controller that answers neither is shown with the
        // integrated RAID word. The result becomes the tail of SystemCreationClassName.
        details.classWord = system->isQVController() ? QUORVANHBA
                             : system->isITCtrlTLS() ? INITIATORTARGETCONTROLLER
                                                     : INTEGRATED_RAID;
        // The position in the table is the partition's identity, and it is the number a later
        // request by DeviceID hands back as index.
        details.partitionIndex = std::to_string(i);
        // The name belongs to the whole device, so all partitions of one volume or drive show the
        // same one.
        details.name = info->deviceName;
        auto const sizeMiB = static_cast<std::int32_t>(info->partitions[i].second);
        // The size is widened to 64 bits before multiplying, because 32 bits would overflow from
        // 2048 MiB on. For example, 10240 MiB is 10737418240 bytes, which makes 20971520 blocks of
        // 512 bytes or 2621440 of 4096. A remainder smaller than a block is dropped.
        details.numberOfBlocks = std::to_string(static_cast<long long>(sizeMiB) * 1048576LL / blockSize);
        details.bootable = info->partitions[i].first == 1 ? cim::adap::BOOLEAN_TRUE : cim::adap::BOOLEAN_FALSE;
        add(list, std::move(details));
    }
    return true;
}

namespace {

// One volume or drive whose partition table a listing reads: what the card command needs, copied
// under the read hold, and the table the card answered (null: none).
struct DiskPartitionTarget {
    // Identities instead of pointers: the object may be deleted while the tables are being read,
    // and an OID can be resolved again afterwards.
    fwk::dtype::OID object;
    fwk::dtype::OID controller;
    bool volume = false;
    int cardId = 0;  // the target id of a volume, the device id of a drive
    // Owned by the target and freed with it, which also makes a target movable but not copyable.
    std::unique_ptr<PartitionInfo> info;
};

// The volumes and drives a DeviceID names (every one without it), with the partition index it
// names (-1: all): of `system` alone when it is set, and then, when `related` is set, only those
// whose partitions' StorageVolume_DeviceID ("<SAS>_<target id>", "<SAS>_<enclosure>_<device>",
// lower-cased) it holds. Under the read hold.
std::vector<DiskPartitionTarget> diskPartitionTargets(const std::string* deviceId, long long& index,
                                                      const char* context, fwk::dtype::TopLevelSystem* system = nullptr,
                                                      const std::set<std::string>* related = nullptr) {
    std::vector<DiskPartitionTarget> targets;
    auto add = [&](fwk::dtype::RepositoryObject* object, vxk::dtype::InternalController* controller, bool volume) {
        DiskPartitionTarget target;
        target.object = object->getOID();
        target.controller = controller->getOID();
        target.volume = volume;
        // The attribute is read now, under the lock, so the card step needs no access to the
        // volume or drive. A drive's enclosure id is not kept because its partition query takes
        // the device id alone.
        target.cardId = static_cast<int>(
            volume ? object->getValueAttributeInt(vdattr::TARGET_ID)
                   : object->getValueAttributeInt(diskdrivelite::pdattr::REF_DEVICE_ID));
        targets.push_back(std::move(target));
    };
    // Set before any return, so a missing DeviceID, or one that is refused before its index is
    // parsed, leaves -1 in the caller's variable.
    index = -1;
    auto listed = [system, related](const std::type_info& type) {
        // Within a system, what `related` names is found from its values; the test below still
        // keeps only the objects whose StorageVolume_DeviceID it holds.
        if (system != nullptr && related != nullptr)
            return diskdrivelite::objectsNumberedAtEnd(system, *related,
                                                       type == typeid(vxk::dtype::VirtualDisk)
                                                           ? vdattr::TARGET_ID
                                                           : diskdrivelite::pdattr::REF_DEVICE_ID,
                                                       type);
        return diskdrivelite::ownedList(system != nullptr
                                            ? fwk::rep::RepositoryQueryIntf::getAllObjectsByType(system, type)
                                            : fwk::rep::RepositoryQueryIntf::getAllObjectsByType(type));
    };
    // Both lists are fetched before the DeviceID is looked at. byKey passes no system, so for a
    // DeviceID they cover every controller and the SAS address is compared further down.
    diskdrivelite::ObjectList volumes = listed(typeid(vxk::dtype::VirtualDisk));
    diskdrivelite::ObjectList drives = listed(typeid(vxk::dtype::PhysicalDrive));
    if (deviceId == nullptr) {
        // Compares the complete text, not just the last number: on SAS address S, device 8 in
        // enclosure 252 is wanted for "s_252_8", while the volume with target id 8 is wanted only
        // for "s_8". Without a related set everything is wanted.
        auto wanted = [related](vxk::dtype::InternalController* controller, const std::string& id) {
            return related == nullptr ||
                   related->count(cim::adap::toLowerAscii(controllerSasAddress(controller) + UNDERSCORE + id)) != 0;
        };
        for (fwk::dtype::RepositoryObject* object : *volumes) {
            QVK_VERIFY(object != nullptr, context, "VD Object is NULL");
            vxk::dtype::InternalController* controller =
                diskdrivelite::controllerOf(object, context, "Dynamic_cast failed, topLevelSystem is null");
            if (wanted(controller, object->getValueAttributeStr(vdattr::TARGET_ID)))
                add(object, controller, true);
        }
        for (fwk::dtype::RepositoryObject* object : *drives) {
            QVK_VERIFY(object != nullptr, context, "PD Object is NULL");
            vxk::dtype::InternalController* controller =
                diskdrivelite::controllerOf(object, context, "dynamic cast on topLevelSystem object is failed");
            if (wanted(controller, object->getValueAttributeStr(diskdrivelite::pdattr::ENCL_DEVICE_ID) + UNDERSCORE +
                                       object->getValueAttributeStr(diskdrivelite::pdattr::REF_DEVICE_ID)))
                add(object, controller, false);
        }
        return targets;
    }
    // SAS address, then the target id, or the enclosure and device ids, then "Partition_<index>".
    std::string rest = *deviceId;
    std::string sas;
    std::string first;
    std::string second;
    // Both forms have at least three separators. "S_3_Partition_0" gives sas "S", first "3",
    // second "Partition" and rest "0"; "S_252_8_Partition_1" gives first "252", second "8" and
    // rest "Partition_1". A text with fewer, such as "S_3", names nothing and yields no targets.
    if (!cutAtUnderscore(rest, sas) || !cutAtUnderscore(rest, first) || !cutAtUnderscore(rest, second))
        return targets;
    bool const volumePath = second == PARTITION;
    // For a volume the third cut has already removed the word, so it is put back; from here on
    // rest reads "Partition_<index>" on both paths.
    if (volumePath)
        rest = second + UNDERSCORE + rest;
    // The word is matched with its case, and an id without it gives an empty result, not an error.
    if (rest.find(std::string(PARTITION) + UNDERSCORE) == std::string::npos)
        return targets;
    // Takes what follows the first "_" of rest, so "Partition_1" gives 1. The index is not checked
    // against any table here; one that is too high simply matches no entry later.
    index = env::System::stringToLongLong(rest.substr(rest.find('_') + 1));
    if (volumePath) {
        for (fwk::dtype::RepositoryObject* object : *volumes) {
            QVK_VERIFY(dynamic_cast<vxk::dtype::VirtualDisk*>(object) != nullptr, context,
                       "dynamic cast on ptr_VD object is failed");
            // Ids are compared as text, so "03" does not find target id 3.
            if (object->getValueAttributeStr(vdattr::TARGET_ID) != first)
                continue;
            vxk::dtype::InternalController* controller =
                diskdrivelite::controllerOf(object, context, "QuorvanHBA Object is NULL");
            // Different controllers can use the same target id, so the SAS address decides which
            // volume is meant. Unlike the related set, this comparison respects case.
            if (controllerSasAddress(controller) == sas)
                add(object, controller, true);
        }
    } else {
        for (fwk::dtype::RepositoryObject* object : *drives) {
            QVK_VERIFY(dynamic_cast<vxk::dtype::PhysicalDrive*>(object) != nullptr, context,
                       "dynamic cast on ptr_PD object is failed");
            // first holds the enclosure and second the device. Both must match, since the device
            // id alone would ignore the enclosure part of the key.
            if (object->getValueAttributeStr(diskdrivelite::pdattr::REF_DEVICE_ID) != second ||
                object->getValueAttributeStr(diskdrivelite::pdattr::ENCL_DEVICE_ID) != first)
                continue;
            vxk::dtype::InternalController* controller =
                diskdrivelite::controllerOf(object, context, "QuorvanHBA Object is NULL");
            if (controllerSasAddress(controller) == sas)
                add(object, controller, false);
        }
    }
    return targets;
}

} // namespace

// Three steps, so that no card command waits under the repository's locks: the volumes and drives
// are chosen under a read hold, their partition tables read from the card with none, and the
// details built under a hold again from the objects found anew (one deleted meanwhile is left out,
// as is one whose controller is gone).
kit::ObjectList DiskPartitionProvider::all() { return partitions(nullptr); }

// A DeviceID that is malformed or matches no object ends as an empty list.
kit::ObjectList DiskPartitionProvider::byKey(const kit::ParsedKey& key) { return partitions(&key.head); }

// Shared by all four listing methods. A null deviceId means every volume and drive, a system
// limits the search to one owner, and related narrows it further by StorageVolume_DeviceID. The
// returned list follows the order of the targets: volumes before drives, each with its partitions
// in table order.
kit::ObjectList DiskPartitionProvider::partitions(const std::string* deviceId, const fwk::dtype::OID* system,
                                                  const std::set<std::string>* related) {
    char const* const step = "DiskPartitionProvider::getMappedObjectList";
    cim::prov::kit::RequestScope scope;  // the controllers stay readable between the holds
    long long index = -1;
    std::vector<DiskPartitionTarget> targets;
    {
        fwk::rep::RepositoryReadLock lock;
        // A system that is gone scopes nothing: every partition, as without one.
        fwk::dtype::TopLevelSystem* owner =
            system == nullptr ? nullptr
                              : dynamic_cast<fwk::dtype::TopLevelSystem*>(fwk::rep::RepositoryQueryIntf::getInstance(*system, false));
        // diskPartitionTargets would apply related even without a system, so it is handed over
        // only together with an owner that was found.
        targets = diskPartitionTargets(deviceId, index, step, owner, owner != nullptr ? related : nullptr);
    }
    for (DiskPartitionTarget& target : targets) {
        // The controller is looked up afresh from its OID, as the lock under which it was first
        // seen is gone. When it is not found, info stays null and the build step below passes the
        // target over.
        vxk::dtype::InternalController* controller = base::controllerAgain(target.controller);
        if (controller == nullptr)
            continue;
        // Takes ownership of the returned table. The flag chooses the query because cardId means a
        // target id for one and a device id for the other.
        target.info.reset(target.volume ? controller->getVirtualDiskPartitionInfo(target.cardId)
                                        : controller->getPhysicalDiskPartitionInfo(target.cardId));
    }
    auto result = std::make_unique<fwk::rep::RepositoryObjectList>();
    // Until the template takes the list over, a failure frees what was built.
    base::RequestDetailsGuard guard(*this, result.get());
    {
        fwk::rep::RepositoryReadLock lock;
        for (DiskPartitionTarget const& target : targets) {
            // Covers both a controller that has gone and a card that returned no table.
            if (target.info == nullptr)
                continue;
            // The returned bool is not used: an object without a Controller adds no details and
            // the remaining targets are still listed. A failed check does throw, and then the
            // guard cleans up.
            if (fwk::dtype::RepositoryObject* object = cim::prov::kit::RequestScope::resolve(target.object))
                populatePartitionDetails(object, *result, target.info.get(), index);
        }
    }
    // Has to follow the last step that can throw. Released earlier, a failure would leave the
    // built details unfreed; not released at all, the guard would free details the caller is about
    // to receive.
    guard.release();
    return result;
}

} // namespace cim::prov::smi13::dod::blockservices
