#include "cim/prov/smi13/dod/diskdrivelite/DiskExtentProvider.h"

#include "cim/adap/CimException.h"
#include "cim/prov/AssociationSupport.h"
#include "cim/prov/ProviderFacade.h"
#include "cim/prov/smi13/DodConstant.h"
#include "cim/prov/smi13/dod/diskdrivelite/DriveSupport.h"
#include "env/Constants.h"
#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/System.h"
#include "env/Trace.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/TopLevelSystem.h"
#include "fwk/dtype/TupleAttribute.h"
#include "fwk/dtype/ValueAttribute.h"
#include "vxk/dtype/Array.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/dtype/Pool.h"
#include "vxk/dtype/Spare.h"

#include <cstddef>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <vector>

namespace cim::prov::smi13::dod::diskdrivelite {

// Texts of this class only. Qualified at every use, so that no other provider's source (they
// share unity batches) picks "_QuorvanHBA" up in place of the header's "QuorvanHBA".
namespace extenttext {
const char* const QUORVANHBA = "_QuorvanHBA";
const char* const ACCESS = "Access";
const char* const READWRITESUPPORTED = "3";
const char* const BLOCKSIZE = "BlockSize";
const char* const NUMBEROFBLOCKS = "NumberOfBlocks";
const char* const CONSUMABLEBLOCKS = "ConsumableBlocks";
const char* const NAMEFORMAT = "NameFormat";
const char* const EXTENT_STATUS = "ExtentStatus";
const char* const NONE_NOT_APPLICABLE = "2";
const char* const SPARE_IN_USE = "13";
const char* const REBUILD_IN_PROGRESS = "11";
const char* const STORAGE_POOL = "Storage Pool";
} // namespace extenttext

namespace {

using cim::adap::CimValue;

// Suffix of the parent (primordial) pool id by the controller's three mix settings, the drive's
// media (0 HDD, 1 SSD, 2 DFF) and interface (2 SAS, 3 SATA); "" when the row names none.
std::string extentParentSuffix(bool ssdHddMix, bool ssdMix, bool mix, long long media, long long intf) {
    if (ssdHddMix && ssdMix && mix)
        return "Global";
    if (!ssdHddMix && !ssdMix && !mix) {
        if (media == 0)
            return intf == 2 ? "SASHDD" : intf == 3 ? "SATAHDD" : "";
        if (media == 1)
            return intf == 2 ? "SASSSD" : intf == 3 ? "SATASSD" : "";
        return media == 2 ? "DFF" : "";
    }
    if (!ssdMix && mix) {
        if (media == 0)
            return "HDD";
        if (media == 1)
            return intf == 2 ? "SASSSD" : intf == 3 ? "SATASSD" : "";
        return media == 2 ? "DFF" : "";
    }
    if (ssdMix && !mix) {
        if (media == 1)
            return "SSD";
        if (media == 0)
            return intf == 2 ? "SASHDD" : intf == 3 ? "SATAHDD" : "";
        return "";
    }
    if (!ssdHddMix && ssdMix && mix)
        return media == 0 ? "HDD" : media == 1 ? "SSD" : "";
    // Only the SSD/HDD mix is allowed.
    if (intf == 2)
        return "SAS";
    return intf == 3 && media != 1 ? "SATA" : "";
}

bool extentIsDisk(fwk::dtype::RepositoryObject* drive) {
    return drive->getValueAttributeInt(pdattr::SCSI_DEV_TYPE) == DEVICE_TYPE_DISK;
}

// Adds the id of a pool, parent pool or redundancy set the extent belongs to, by which the
// default associations pair it; none leaves the property out, as the client sees it, since an
// empty key value pairs with anything there (with every pool of every controller).
void addMembership(cim::adap::CimPropertyMap& properties, const char* name, const std::string& id) {
    if (!id.empty())
        properties.emplace(name, CimValue(id, cim::adap::STRING));
}

// Where a controller's drives sit, read once per association request (AssociationRequest::shared)
// instead of walking every array or pool of the controller for each extent. Each map names, per
// device id or drive descriptor, the first array or pool in the controller's listing order that
// holds it, as the walk finds it. The reading stops at the first array or pool whose members
// cannot be read (`complete` false): an extent not placed before it is then walked for as before,
// and fails there as it always did.
struct ExtentArrayPlaces {
    std::vector<fwk::dtype::RepositoryObject*> arrays;
    std::unordered_map<long long, std::size_t> firstOf;  // device id -> index into arrays
    bool complete = true;
};

struct ExtentPoolPlaces {
    bool listed = false;  // the controller's pools could be listed
    std::vector<fwk::dtype::RepositoryObject*> pools;
    std::unordered_map<std::string, std::size_t> firstOf;  // drive descriptor -> index into pools
    bool complete = true;
};

ExtentArrayPlaces extentArraysOf(vxk::dtype::InternalController* controller) {
    ExtentArrayPlaces places;
    ObjectList arrays =
        ownedList(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(controller, typeid(vxk::dtype::Array)));
    for (fwk::dtype::RepositoryObject* array : *arrays) {
        try {
            fwk::dtype::CollectionAttribute* members = dynamic_cast<vxk::dtype::Array*>(array) == nullptr
                                                           ? nullptr
                                                           : array->getCollectionAttribute(vxk::dtype::Array::KEY_PD);
            if (members == nullptr) {
                places.complete = false;
                break;
            }
            places.arrays.push_back(array);
            fwk::dtype::CollectionIterator member = members->iterator();
            while (member.hasNext()) {
                fwk::dtype::TupleAttribute* row = member.nextTuple();
                if (row != nullptr)
                    places.firstOf.emplace(row->getIntValue(vxk::dtype::Array::KEY_PD_DEVICE_ID),
                                           places.arrays.size() - 1);
            }
        } catch (...) {
            places.complete = false;
            break;
        }
    }
    return places;
}

ExtentPoolPlaces extentPoolsOf(vxk::dtype::InternalController* controller) {
    ExtentPoolPlaces places;
    std::unique_ptr<fwk::rep::RepositoryObjectList> pools(
        fwk::rep::RepositoryQueryIntf::getAllObjectsByType(controller, typeid(vxk::dtype::Pool)));
    if (pools == nullptr)
        return places;
    places.listed = true;
    for (fwk::dtype::RepositoryObject* pool : *pools) {
        try {
            fwk::dtype::CollectionAttribute* drives = dynamic_cast<vxk::dtype::Pool*>(pool) == nullptr
                                                          ? nullptr
                                                          : pool->getCollectionAttribute(vxk::dtype::Pool::KEY_DRIVES);
            if (drives == nullptr) {
                places.complete = false;
                break;
            }
            places.pools.push_back(pool);
            fwk::dtype::CollectionIterator it = drives->iterator();
            while (it.hasNext()) {
                fwk::dtype::ValueAttribute* value = it.nextValue();
                if (value != nullptr)
                    places.firstOf.emplace(value->getStrValue(false), places.pools.size() - 1);
            }
        } catch (...) {
            places.complete = false;
            break;
        }
    }
    return places;
}

// The first array of `controller` whose drive rows name `deviceId`; null when none does.
fwk::dtype::RepositoryObject* arrayHoldingDevice(vxk::dtype::InternalController* controller, long long deviceId,
                                                 const char* context) {
    ExtentArrayPlaces const* places = cim::prov::AssociationRequest::shared<ExtentArrayPlaces>(
        controller->getOID(), [controller]() { return extentArraysOf(controller); });
    if (places != nullptr) {
        auto const found = places->firstOf.find(deviceId);
        if (found != places->firstOf.end())
            return places->arrays[found->second];
        if (places->complete)
            return nullptr;
    }
    ObjectList arrays =
        ownedList(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(controller, typeid(vxk::dtype::Array)));
    for (fwk::dtype::RepositoryObject* array : *arrays) {
        QVK_VERIFY(dynamic_cast<vxk::dtype::Array*>(array) != nullptr, "PopulateNonKeyAttributes", "Array Object is NULL");
        fwk::dtype::CollectionAttribute* members = array->getCollectionAttribute(vxk::dtype::Array::KEY_PD);
        QVK_VERIFY(members != nullptr, context, "getCollectionAttribute failed");
        fwk::dtype::CollectionIterator member = members->iterator();
        while (member.hasNext()) {
            fwk::dtype::TupleAttribute* row = member.nextTuple();
            if (row != nullptr && row->getIntValue(vxk::dtype::Array::KEY_PD_DEVICE_ID) == deviceId)
                return array;
        }
    }
    return nullptr;
}

// The first pool of `controller` whose drive list names `descriptor`; null when none does.
// Throws when the controller's pools cannot be listed.
fwk::dtype::RepositoryObject* poolHoldingDrive(vxk::dtype::InternalController* controller,
                                               const std::string& descriptor, const char* context) {
    ExtentPoolPlaces const* places = cim::prov::AssociationRequest::shared<ExtentPoolPlaces>(
        controller->getOID(), [controller]() { return extentPoolsOf(controller); });
    if (places != nullptr && places->listed) {
        env::Trace::traceDebugFormat("%s: Got all pools on hba", context);
        auto const found = places->firstOf.find(descriptor);
        if (found != places->firstOf.end())
            return places->pools[found->second];
        if (places->complete)
            return nullptr;
    }
    // Only a pool of the drive's own controller can hold it.
    std::unique_ptr<fwk::rep::RepositoryObjectList> pools(
        fwk::rep::RepositoryQueryIntf::getAllObjectsByType(controller, typeid(vxk::dtype::Pool)));
    if (pools == nullptr) {
        env::Trace::traceErrorFormat("%s -  Pool List is null", context);
        throw cim::adap::CimException(context, cim::adap::CIM_STATUS_FAILED, "Pool List is null", __LINE__, __FILE__);
    }
    if (places == nullptr || !places->listed)
        env::Trace::traceDebugFormat("%s: Got all pools on hba", context);
    for (fwk::dtype::RepositoryObject* pool : *pools) {
        if (dynamic_cast<vxk::dtype::Pool*>(pool) == nullptr) {
            env::Trace::traceErrorFormat("%s pool object was not found", context);
            throw cim::adap::CimException(context, cim::adap::CIM_STATUS_FAILED, "pool object was not found", __LINE__,
                                          __FILE__);
        }
        fwk::dtype::CollectionAttribute* drives = pool->getCollectionAttribute(vxk::dtype::Pool::KEY_DRIVES);
        QVK_VERIFY(drives != nullptr, context, "allPD Object is NULL");
        fwk::dtype::CollectionIterator it = drives->iterator();
        while (it.hasNext()) {
            fwk::dtype::ValueAttribute* value = it.nextValue();
            if (value != nullptr && value->getStrValue(false) == descriptor)
                return pool;
        }
    }
    return nullptr;
}

} // namespace

// Drive and spare events raise the extent's indications; only disks have extents, so a tape or
// CD-ROM drive's event raises nothing.
DiskExtentProvider::DiskExtentProvider(cim::prov::ProviderFacade* facade)
    : cim::prov::InstanceProvider(facade),
      LifecycleHooks(*this, cim::prov::kit::ListenRow{
                                "DiskExtentProvider", &typeid(vxk::dtype::PhysicalDrive),
                                "DiskExtentProvider for PhysicalDrive configuration events",
                                [](fwk::dtype::RepositoryObject* object, const char* step) {
                                    if (dynamic_cast<vxk::dtype::PhysicalDrive*>(object) == nullptr)
                                        QVK_VERIFY(dynamic_cast<vxk::dtype::Spare*>(object) != nullptr, step,
                                                   "Spare & Physical Drive object is NULL");
                                    return sasAddressOf(controllerOf(object, step, "QuorvanHBA Object is NULL"));
                                },
                                [this](fwk::dtype::RepositoryObject* object) {
                                    vxk::dtype::PhysicalDrive* drive =
                                        driveOf(object, "DiskExtentProvider::populateIndicationEvent");
                                    return drive == nullptr || extentIsDisk(drive);
                                },
                                "not a disk drive",
                                {{&typeid(vxk::dtype::Spare), "DiskExtentProvider for Spare configuration events"}},
                                "Encountered an problem populating Key properties, returning."}) {}

DiskExtentProvider::~DiskExtentProvider() = default;

std::string DiskExtentProvider::getCreationClassName() {
    return env::VENDOR_STRING + UNDERSCORE + "DiskExtent";
}

std::unique_ptr<fwk::rep::RepositoryObjectList> DiskExtentProvider::getMappedObjectListOfSystem(
    const fwk::dtype::OID& system) {
    auto* owner = dynamic_cast<fwk::dtype::TopLevelSystem*>(fwk::rep::RepositoryQueryIntf::getInstance(system, false));
    if (owner == nullptr)
        return getMappedObjectList(nullptr);
    return objectsWithInt(owner, DEVICE_TYPE_DISK, pdattr::SCSI_DEV_TYPE, typeid(vxk::dtype::PhysicalDrive));
}

std::unique_ptr<fwk::rep::RepositoryObjectList> DiskExtentProvider::getMappedObjectList(
    const cim::adap::CimObjectPath* path) {
    env::FunctionLogger fl("DiskExtentProvider::getMappedObjectList");
    if (path == nullptr)
        return objectsWithInt(nullptr, DEVICE_TYPE_DISK, pdattr::SCSI_DEV_TYPE, typeid(vxk::dtype::PhysicalDrive));
    env::Trace::traceDebugFormat("%s - Object path not NULL", fl.name());
    auto result = std::make_unique<fwk::rep::RepositoryObjectList>();
    long long enclosure = 0;
    long long device = 0;
    if (!parseDeviceIdKey(path->getKey(DEVICEID).getValue(), enclosure, device))
        return result;
    std::string const systemName = path->getKey(SYSTEMNAME).getValue();
    ObjectList drives = objectsWithInt(nullptr, device, pdattr::REF_DEVICE_ID, typeid(vxk::dtype::PhysicalDrive));
    for (fwk::dtype::RepositoryObject* object : *drives) {
        vxk::dtype::PhysicalDrive* drive = asDrive(object, fl.name(), "PhysicalDrive Object is NULL");
        if (drive->getValueAttributeInt(pdattr::ENCL_DEVICE_ID) != enclosure)
            continue;
        vxk::dtype::InternalController* controller = controllerOf(drive, fl.name(), "QuorvanHBA Object is NULL");
        if (sasAddressOf(controller) == systemName) {
            result->push_back(drive);
            break;
        }
    }
    return result;
}

vxk::dtype::PhysicalDrive* DiskExtentProvider::driveOf(fwk::dtype::RepositoryObject* object, const char* context) {
    if (auto* drive = dynamic_cast<vxk::dtype::PhysicalDrive*>(object))
        return drive;
    auto* spare = dynamic_cast<vxk::dtype::Spare*>(object);
    QVK_VERIFY(spare != nullptr, context, "Spare & Physical Drive Object is NULL");
    // Device ids are per controller: the spare's drive is the one of the spare's own controller.
    ObjectList drives = objectsWithInt(spare->getTopLevelSystem(), spare->getValueAttributeInt(vxk::dtype::Spare::KEY_DEVICE_ID),
                                       pdattr::REF_DEVICE_ID, typeid(vxk::dtype::PhysicalDrive));
    if (drives->empty())
        return nullptr;
    return asDrive(drives->front(), context, "PhysicalDrive Object is NULL");
}

void DiskExtentProvider::populateKeyAttributes(cim::adap::CimPropertyMap& properties,
                                               fwk::dtype::RepositoryObject* object) {
    env::FunctionLogger fl("DiskExtentProvider::populateKeyAttributes");
    vxk::dtype::PhysicalDrive* drive = driveOf(object, fl.name());
    if (drive == nullptr) {
        env::Trace::traceWarn("%s - Physical Drive list was empty, may be unintitialized.", fl.name(), env::INTERNAL);
        return;
    }
    vxk::dtype::InternalController* controller = controllerOf(drive, fl.name(), "top level system  is NULL");
    std::string systemClass;
    if (controller->isQVController())
        systemClass = env::VENDOR_STRING + extenttext::QUORVANHBA;
    else
        systemClass = env::VENDOR_STRING + UNDERSCORE + (controller->isITCtrlTLS() ? INITIATORTARGETCONTROLLER : INTEGRATED_RAID);
    properties.emplace(SYSTEMCREATIONCLASSNAME, CimValue(systemClass, cim::adap::STRING));
    properties.emplace(CREATIONCLASSNAME, CimValue(getCreationClassName(), cim::adap::STRING));
    properties.emplace(DEVICEID, CimValue(shortDriveId(drive), cim::adap::STRING));
    properties.emplace(SYSTEMNAME, CimValue(sasAddressOf(controller), cim::adap::STRING));
}

void DiskExtentProvider::populateNonKeyAttributes(cim::adap::CimPropertyMap& properties,
                                                  fwk::dtype::RepositoryObject* object) {
    fillNonKeys(properties, object, nullptr);
}

void DiskExtentProvider::fillNonKeys(cim::adap::CimPropertyMap& properties, fwk::dtype::RepositoryObject* object,
                                     const fwk::dtype::OID* ignoredSpare) {
    env::FunctionLogger fl("DiskExtentProvider::populateNonKeyAttributes");
    env::Trace::traceDebugFormat("%s - Could be a spare", fl.name());
    vxk::dtype::PhysicalDrive* drive = driveOf(object, fl.name());
    env::Trace::traceDebugFormat("%s - Is a Spare", fl.name());
    QVK_VERIFY(drive != nullptr, fl.name(), "PhysicalDrive Object is NULL");
    env::Trace::traceDebugFormat("%s - Gathered physical drive pointer", fl.name());
    auto text = [drive](int key) { return drive->getValueAttributeStr(key); };
    std::string const userDataBlockSize = text(pdattr::USER_DATA_BLOCK_SIZE);
    long long const emulatedBlockSize = drive->getValueAttributeInt(pdattr::EMULATED_BLOCK_SIZE);
    properties.emplace(extenttext::ACCESS, CimValue(extenttext::READWRITESUPPORTED, cim::adap::UINT16));
    properties.emplace(extenttext::BLOCKSIZE,
                       CimValue(userDataBlockSize == "0" ? "512" : userDataBlockSize, cim::adap::UINT64));

    vxk::dtype::InternalController* controller = controllerOf(object, fl.name(), "QuorvanHBA Object is NULL");
    std::uint32_t const controllerId = controller->getControllerId();
    std::string const sas = sasAddressOf(controller);
    vxk::dtype::Controller* inventory = inventoryBySas(sas, fl.name());
    if (inventory == nullptr) {
        env::Trace::traceErrorFormat("%s: Controller not found", fl.name());
        return;
    }
    long long const emulation = inventory->getValueAttributeInt(ctrlattr::SUPPORT_EMULATED_DRIVES);
    env::Trace::traceDebugFormat("%s - Does controller support emulated drives: %d", fl.name(), static_cast<int>(emulation));
    if (emulation == 1)
        properties.emplace("IsEmulated", CimValue(emulatedBlockSize > 0 ? cim::adap::BOOLEAN_TRUE : cim::adap::BOOLEAN_FALSE,
                                                  cim::adap::BOOLEAN));
    std::string const encl = text(pdattr::ENCL_DEVICE_ID);
    std::string const dev = text(pdattr::REF_DEVICE_ID);
    properties.emplace(ELEMENTNAME, CimValue("DiskExtent_" + encl + UNDERSCORE + dev, cim::adap::STRING));
    properties.emplace(NAME, CimValue(encl + UNDERSCORE + dev, cim::adap::STRING));
    properties.emplace(extenttext::NUMBEROFBLOCKS, CimValue(text(pdattr::RAW_SIZE), cim::adap::UINT64));
    properties.emplace(PRIMORDIAL, CimValue(cim::adap::BOOLEAN_TRUE, cim::adap::BOOLEAN));
    long long const fwState = drive->getValueAttributeInt(pdattr::FW_STATE);
    env::Trace::traceDebugFormat("%s - Drive state: %d", fl.name(), static_cast<int>(fwState));

    std::string const suffix = extentParentSuffix(inventory->getValueAttributeInt(ctrlattr::ALLOW_SSD_HDD_MIX_IN_LD) != 0,
                                                  inventory->getValueAttributeInt(ctrlattr::ALLOW_SSD_MIX_IN_LD) != 0,
                                                  inventory->getValueAttributeInt(ctrlattr::ALLOW_MIX_IN_LD) != 0,
                                                  drive->getValueAttributeInt(pdattr::MEDIA_TYPE),
                                                  drive->getValueAttributeInt(pdattr::STATE_DDF_INTF));
    std::string const parentPool = suffix.empty() ? "" : sas + UNDERSCORE + suffix;
    addMembership(properties, "ParentStoragePool_InstanceID", parentPool);

    std::string redundancySet;
    std::string poolId;
    long long const deviceId = drive->getValueAttributeInt(pdattr::REF_DEVICE_ID);
    if (fwState == 2) {
        bool dedicated = false;
        ObjectList spares = objectsWithInt(controller, deviceId, vxk::dtype::Spare::KEY_DEVICE_ID, typeid(vxk::dtype::Spare));
        for (fwk::dtype::RepositoryObject* spare : *spares) {
            QVK_VERIFY(dynamic_cast<vxk::dtype::Spare*>(spare) != nullptr, fl.name(), "Spare Object is NULL");
            if (ignoredSpare != nullptr && !(spare->getOID() < *ignoredSpare) && !(*ignoredSpare < spare->getOID()))
                continue;
            env::Trace::traceDebugFormat("%s -Spare Found", fl.name());
            if (spare->getValueAttributeInt(vxk::dtype::Spare::KEY_IS_DEDICATED) == 1)
                dedicated = true;
        }
        if (dedicated)
            redundancySet = sas + LOCAL_REDUNDANCY_SET + dev;
        else if ((controller->isQVController() || controller->isIR2CtrlTLS() || controller->isIR3CtrlTLS()) &&
                 !controller->isITCtrlTLS())
            redundancySet = sas + GLOBAL_REDUNDANCY_SET + dev;
        else
            redundancySet = sas + "_Global";
    } else {
        fwk::dtype::RepositoryObject* array = arrayHoldingDevice(controller, deviceId, fl.name());
        bool const found = array != nullptr;
        if (found) {
            redundancySet = sas + LOCAL_REDUNDANCY_SET + array->getValueAttributeStr(vxk::dtype::Array::KEY_ARRAY_REF);
            poolId = sas + UNDERSCORE + extenttext::STORAGE_POOL + UNDERSCORE +
                     array->getValueAttributeStr(vxk::dtype::Array::KEY_POOL_OID);
        }
        if (!found)
            redundancySet = controller->isQVController() ? parentPool : sas + "_Global";
    }
    properties.emplace(extenttext::CONSUMABLEBLOCKS, CimValue(text(pdattr::COERCED_SIZE), cim::adap::UINT64));

    if (fwState == 20) {
        properties.emplace(extenttext::EXTENT_STATUS, uint16Array(extenttext::REBUILD_IN_PROGRESS));
        addMembership(properties, "StorageRedundancySet_InstanceID", redundancySet);
        if (vxk::dtype::Pool* online = vxk::dtype::Pool::getPoolForDrive(text(pdattr::DRIVE_DESCRIPTOR)))
            properties.emplace("OnlinePoolId",
                               CimValue(online->getValueAttributeStr(vxk::dtype::Pool::KEY_POOL_OID), cim::adap::STRING));
    } else if (fwState == 64) {
        properties.emplace(extenttext::EXTENT_STATUS, uint16Array(EXTENT_EXPOSED));
    } else if (fwState == 2) {
        properties.emplace(extenttext::EXTENT_STATUS, uint16Array(extenttext::SPARE_IN_USE));
        addMembership(properties, "SpareRedundancySet_InstanceID", redundancySet);
    } else {
        properties.emplace(extenttext::EXTENT_STATUS, uint16Array(extenttext::NONE_NOT_APPLICABLE));
        addMembership(properties, "StorageRedundancySet_InstanceID", redundancySet);
        std::string const offlinePool = text(pdattr::OFFLINE_POOL_ID);
        if (!offlinePool.empty())
            properties.emplace("OfflinePoolId", CimValue(offlinePool, cim::adap::STRING));
    }

    long long const predFail = drive->getValueAttributeInt(pdattr::PRED_FAIL_COUNT);
    properties.emplace(OPERATIONALSTATUS, uint16Array(operationalStatusOf(predFail, fwState)));
    if (predFail <= 0 && (fwState == 1 || fwState == 17))
        properties.emplace("FailoverStorageExtentsCollection_InstanceID", CimValue(sas, cim::adap::STRING));

    std::string const descriptor = text(pdattr::DRIVE_DESCRIPTOR);
    fwk::dtype::RepositoryObject* pool = poolHoldingDrive(controller, descriptor, fl.name());
    properties.emplace(TAG, CimValue(longDriveId(sas, drive), cim::adap::STRING));
    if (pool != nullptr)
        poolId = sas + UNDERSCORE + extenttext::STORAGE_POOL + UNDERSCORE + pool->getValueAttributeStr(vxk::dtype::Pool::KEY_POOL_OID);
    if (poolId.empty())
        poolId = controller->isQVController() ? parentPool : sas;
    addMembership(properties, "StoragePool_InstanceID", poolId);
    properties.emplace(AFFECTEDCOMPONENT,
                       CimValue("DiskExtent_" + std::to_string(controllerId) + UNDERSCORE + dev, cim::adap::STRING));
    if (drive->getValueAttributeInt(pdattr::STATE_DDF_IS_FOREIGN) != 0) {
        properties.emplace("ForeignExtentsCollection_InstanceID", CimValue("Foreign_" + sas, cim::adap::STRING));
        properties.emplace("DriveRef", CimValue(text(pdattr::REF), cim::adap::STRING));
    }
    properties.emplace(HEALTHSTATE, CimValue(healthStateOf(fwState), cim::adap::UINT16));
    properties.emplace(extenttext::NAMEFORMAT, CimValue("0", cim::adap::UINT16));
    properties.emplace(NAMENAMESPACE, CimValue("0", cim::adap::UINT16));
    properties.emplace(OTHERNAMEFORMAT, CimValue("NONE", cim::adap::STRING));
    properties.emplace(OTHERNAMENAMESPACE, CimValue("NONE", cim::adap::STRING));
    properties.emplace("NoSinglePointOfFailure", CimValue(cim::adap::BOOLEAN_FALSE, cim::adap::BOOLEAN));
    properties.emplace("IsBasedOnUnderlyingRedundancy", CimValue(cim::adap::BOOLEAN_FALSE, cim::adap::BOOLEAN));
    properties.emplace(DATAREDUNDANCY, CimValue("1", cim::adap::UINT16));
    properties.emplace("DeltaReservation", CimValue("100", cim::adap::UINT8));
    properties.emplace(PACKAGEREDUNDANCY, CimValue("0", cim::adap::UINT16));
}

void DiskExtentProvider::processCreationEvent(fwk::dtype::OID oid) {
    if (!handleSpareEvent(oid, true))
        IndicationProvider::processCreationEvent(oid);
}

void DiskExtentProvider::processDeletionEvent(fwk::dtype::OID oid) {
    if (!handleSpareEvent(oid, false))
        IndicationProvider::processDeletionEvent(oid);
}

bool DiskExtentProvider::handleSpareEvent(fwk::dtype::OID oid, bool created) {
    env::FunctionLogger fl("DiskExtentProvider::processSpareEvent");
    fwk::dtype::RepositoryObject* object = fwk::rep::RepositoryQueryIntf::getInstance(oid, true);
    if (dynamic_cast<vxk::dtype::Spare*>(object) == nullptr)
        return false;
    try {
        vxk::dtype::PhysicalDrive* drive = driveOf(object, fl.name());
        if (drive == nullptr) {
            env::Trace::traceWarn("%s - Encountered an problem populating Key properties, returning.", fl.name(),
                                  env::INTERNAL);
            return true;
        }
        if (!extentIsDisk(drive))
            return true;
        cim::adap::CimPropertyMap keys;
        populateKeyAttributes(keys, object);
        cim::adap::CimObjectPath const path(env::System::getHostName(), getDispatcher()->getNameSpace(),
                                            getCreationClassName(), keys);
        cim::adap::CimPropertyMap withSpare = keys;
        cim::adap::CimPropertyMap withoutSpare = keys;
        fillNonKeys(withSpare, object, nullptr);
        fillNonKeys(withoutSpare, object, &oid);
        if (!ProviderFacade::getIsIndicationsEnabled()) {
            env::Trace::traceDebugFormat("%s - Indications are not enabled, delivering nothing.", fl.name());
            return true;
        }
        auto before = std::make_shared<cim::adap::CimInstance>(path, created ? withoutSpare : withSpare);
        auto after = std::make_shared<cim::adap::CimInstance>(path, created ? withSpare : withoutSpare);
        if (before->getPropertyCount() == after->getPropertyCount() && before->toStr("") == after->toStr("")) {
            env::Trace::traceDebugFormat("%s - No property change for instance", fl.name());
            return true;
        }
        std::string idText = sasAddressOf(controllerOf(drive, fl.name(), "QuorvanHBA Object is NULL"));
        deliverLifecycleIndication(idText, before, after);
    } catch (...) {
        env::Trace::traceErrorFormat("%s - Caught QELA Exception.", fl.name());
        throw cim::adap::CimException(fl.name(), cim::adap::CIM_STATUS_FAILED, "Caught QELA Exception", __LINE__,
                                      __FILE__);
    }
    return true;
}

} // namespace cim::prov::smi13::dod::diskdrivelite
