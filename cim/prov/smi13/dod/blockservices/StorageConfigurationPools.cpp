// The storage configuration service's pool work: creating a pool from a goal and drive extents,
// changing a pool (drives, level, name, encryption), securing a pool with its volume, and the
// checks a pool request passes first. The rules on plain values are in
// StorageConfigurationRules.cpp; here they meet the repository, the settings and the controller.

#include "cim/prov/smi13/dod/blockservices/StorageConfigurationServiceProvider.h"

#include "cim/adap/CimException.h"
#include "cim/adap/CimText.h"
#include "cim/prov/InstanceProvider.h"
#include "cim/prov/ProviderFacade.h"
#include "cim/prov/smi13/DodConstant.h"
#include "cim/prov/smi13/ReturnCodes.h"
#include "cim/prov/smi13/dod/blockservices/StorageConfigurationConversions.h"
#include "cim/prov/smi13/dod/blockservices/StorageConfigurationSupport.h"
#include "cim/prov/smi13/dod/blockservices/StorageConfigurationRules.h"
#include "cim/prov/smi13/dod/blockservices/VolumeSupport.h"
#include "cim/prov/smi13/dod/diskdrivelite/DriveSupport.h"
#include "env/Constants.h"
#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/System.h"
#include "env/Trace.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/TupleAttribute.h"
#include "fwk/dtype/ValueAttribute.h"
#include "fwk/rep/Repository.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/GeneratedStorageSetting.h"
#include "vxk/dtype/GeneratedStorageSettingAttributes.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/InternalControllerPoolSupport.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/dtype/Pool.h"
#include "vxk/dtype/VirtualDisk.h"

#include <cstring>
#include <typeinfo>

namespace cim::prov::smi13::dod::blockservices {

namespace dl = cim::prov::smi13::dod::diskdrivelite;
namespace kit = cim::prov::kit;
using cim::adap::CimException;
using cim::adap::CimObjectPath;
using cim::adap::CimValue;
using Service = StorageConfigurationServiceProvider;
using namespace cfgsupport;
using vxk::dtype::PhysicalDrive;
using vxk::dtype::Pool;
using vxk::dtype::VirtualDisk;

namespace {

// clang-format off
// The request checks: every failure becomes code 1 with the caught text.
const Conversion& POOL_CHECKS_TABLE = CAUGHT_TEXT_RAISED;
// The path resolvers.
const Conversion& POOL_RESOLVE_TABLE = PATH_RESOLVED;
// Controller operations of pool creation and change, by the texts they raise.
constexpr Conversion poolQelaBecomes(const char* message) { return Conversion{PASSES, caughtQela(1, message), PASSES}; }
// clang-format on

constexpr char POOL_DRIVE_NOT_FOUND[] = "%s -  PhysicalDrive object not found for the InputExtent: %s";

// The Controller record of a controller object, found by its id; null when there is none. The
// caller holds the read lock.
vxk::dtype::Controller* poolRecordOf(vxk::dtype::InternalController* controller, const char* context, const char* castMessage) {
    // A null owner searches across all controllers and the id singles out the record. `controller`
    // is dereferenced at once, so it must not be null. Callers treat a null result differently:
    // createPool fails on it, while makePoolAndVdSecure and verifyPDAllowedInPool answer with
    // their own error code.
    dl::ObjectList records = dl::objectsWithInt(nullptr, controller->getControllerId(), dl::ctrlattr::CONTROLLER_ID,
                                                typeid(vxk::dtype::Controller));
    if (records->empty())
        return nullptr;
    auto* record = dynamic_cast<vxk::dtype::Controller*>(records->front());
    QVK_VERIFY(record != nullptr, context, castMessage);
    return record;
}

// Copies the four flags into a plain struct, so that securingOf can decide without the repository.
// Any nonzero attribute counts as true. `record` must not be null, and the caller holds the read
// lock, as for poolRecordOf.
ControllerSecurity poolSecurityOf(vxk::dtype::Controller* record) {
    ControllerSecurity security;
    security.supportSecurity = record->getValueAttributeInt(ctrlattr::SUPPORT_SECURITY) != 0;
    security.allowCtrlEncryption = record->getValueAttributeInt(ctrlattr::ALLOW_CTRL_ENCRYPTION) != 0;
    security.useFdeOnly = record->getValueAttributeInt(ctrlattr::USE_FDE_ONLY) != 0;
    security.lockKeyAssigned = record->getValueAttributeInt(ctrlattr::LOCK_KEY_ASSIGNED) != 0;
    return security;
}

// The answer of a refused encryption request (after its trace), or 0 when the request may go on.
std::uint32_t poolRefusalOf(Securing securing, const char* context) {
    // Both refusals answer 5; only the trace tells a missing key from an unsupported type. Each
    // other value, drive or controller encryption included, falls through to 0.
    if (securing == Securing::NO_KEY) {
        env::Trace::traceDebugFormat("%s -  Security key not assigned on controller.", context);
        return 5;
    }
    if (securing == Securing::NOT_SUPPORTED) {
        env::Trace::traceDebugFormat("%s: requested encryption Type is not supported", context);
        return 5;
    }
    return 0;
}

// A missing tuple and a tuple without an array OID both give an empty text. getVdListfromPool
// compares the result with the pool's first array OID, so such a span matches no real array and
// needs no check of its own there.
std::string poolSpanArrayOf(fwk::dtype::TupleAttribute* span) {
    fwk::dtype::ValueAttribute* oid = span == nullptr ? nullptr : span->getValueAttribute(vdattr::SPAN_ARRAY_OID);
    return oid == nullptr ? std::string() : oid->getStrValue(false);
}

} // namespace

// ---- goal ----

std::unique_ptr<cim::adap::CimInstance> Service::settingInstance(const CimObjectPath& goal, const char* context,
                                                                 const char* noProvider, const char* noInstance) {
    // The class name in the goal's path decides which provider is asked. A result is never null: a
    // missing provider or instance raises an exception with the caller's text, so callers use the
    // pointer without a check.
    cim::prov::InstanceProvider* settings = poolProviderOf(getDispatcher(), goal.getClassName(), context, noProvider);
    std::unique_ptr<cim::adap::CimInstance> instance = settings->getInstance(goal);
    QVK_VERIFY(instance != nullptr, context, noInstance);
    return instance;
}

// Reads the goal's setting and lets raidLevelOfGoal turn it into a level, passing `spanCount`
// along by reference. The result -1 means that no level could be derived, which createPool and
// modifyPool answer with 5. The driveCount must be the number of drives the pool will have after
// the change, not only the ones being added.
int Service::getRaidLevelFromGoal(vxk::dtype::InternalController* controller, const CimObjectPath& goal,
                                  unsigned& spanCount, int driveCount) {
    env::FunctionLogger fl("StorageConfigurationServiceProvider::getRaidLevelFromGoal");
    env::Trace::traceDebugFormat("%s -  Parsing object path: %s ", fl.name(), goal.toStr(false).c_str());
    bool const generated = poolIsClass(goal, "_GeneratedStorageSetting");
    if (!generated && !poolIsClass(goal, "_PottedStorageSetting")) {
        env::Trace::traceErrorFormat("%s -  UnSupported class name for setting instance", fl.name());
        return -1;
    }
    std::unique_ptr<cim::adap::CimInstance> setting =
        settingInstance(goal, fl.name(), "InstanceProvider is null", "Setting Instance Not Found");
    // The rules work on texts, so the values are handed over as the setting shows them and are not
    // converted here.
    GoalValues values;
    values.stripeLength = poolPropertyText(*setting, EXTENTSTRIPELENGTH);
    values.packageRedundancy = poolPropertyText(*setting, PACKAGEREDUNDANCYGOAL);
    values.dataRedundancy = poolPropertyText(*setting, DATAREDUNDANCYGOAL);
    values.elementName = poolPropertyText(*setting, ELEMENTNAME);
    values.generated = generated;
    // Asked only of a generated setting; for a potted one the field keeps its initial value and
    // `generated` tells the rules which kind they have.
    if (generated)
        values.isSpan = poolPropertyText(*setting, ISSPAN);
    // Passed as a function, so the controller record is looked up only if the rules ask for it. A
    // null controller therefore fails only in that case. The lambda takes its own read hold; the
    // callers in createPool and modifyPool call without one.
    auto treatsR1EAsR10 = [&]() {
        QVK_VERIFY(controller != nullptr, fl.name(), "Top level system was not found");
        fwk::rep::RepositoryReadLock hold;
        dl::ObjectList records = dl::objectsWithInt(nullptr, controller->getControllerId(), dl::ctrlattr::CONTROLLER_ID,
                                                    typeid(vxk::dtype::Controller));
        QVK_VERIFY(!records->empty(), fl.name(), "Controller not found");
        auto* record = dynamic_cast<vxk::dtype::Controller*>(records->front());
        QVK_VERIFY(record != nullptr, fl.name(), "dynamic cast on Controller failed");
        return record->getValueAttributeInt(ctrlattr::TREAT_R1E_AS_R10) != 0;
    };
    return raidLevelOfGoal(values, driveCount, spanCount, treatsR1EAsR10, fl.name());
}

// The result travels in `piType`; the return value is 0 whenever the method returns. A goal of
// another class than the generated setting, a potted one for instance, gives ZERO without any
// provider being asked.
int Service::getPITypeFromGeneratedSetting(const CimObjectPath& goal, std::string& piType) {
    env::FunctionLogger fl("StorageConfigurationServiceProvider::getPITypeFromGeneratedSetting");
    piType = ZERO;
    bool const generated = poolIsClass(goal, "_GeneratedStorageSetting");
    env::Trace::traceDebugFormat("%s -  Parsing object path: %s ", fl.name(), goal.toStr(false).c_str());
    if (generated) {
        std::unique_ptr<cim::adap::CimInstance> setting =
            settingInstance(goal, fl.name(), "InstanceProvider is null", "Setting Instance Not Found");
        piType = poolPropertyText(*setting, PITYPE);
    }
    return 0;
}

// A depth without a code is traced and leaves descriptor.stripeSize as it was. So the starting
// value matters: createPool begins with 7, and modifyPool begins with what the controller reported
// for the pool. 65536 bytes, for example, is code 7.
void Service::setStripeSizeForPool(unsigned long long stripeDepth, Descriptor& descriptor) {
    env::FunctionLogger fl("StorageConfigurationServiceProvider::setStripeSizeForPool");
    int const code = stripeCodeOfBytes(stripeDepth);
    if (code < 0) {
        env::Trace::traceDebugFormat("%s: Invalid StripeSize ", fl.name());
        return;
    }
    descriptor.stripeSize = static_cast<std::uint32_t>(code);
}

// An empty text stands for a goal of an unsupported class, and also for a setting whose encryption
// text is empty; modifyPool treats both as an unknown encryption and answers 5.
std::string Service::getEncryptionFromSetting(const CimObjectPath& goal) {
    env::FunctionLogger fl("StorageConfigurationServiceProvider::getEncryptionFromSetting");
    bool const setting = poolIsClass(goal, "_PottedStorageSetting") || poolIsClass(goal, "_GeneratedStorageSetting");
    env::Trace::traceDebugFormat("%s -  Parsing object path: %s ", fl.name(), goal.toStr(false).c_str());
    if (!setting) {
        env::Trace::traceErrorFormat("%s -  UnSupported class name for setting instance", fl.name());
        return std::string();
    }
    std::unique_ptr<cim::adap::CimInstance> instance =
        settingInstance(goal, fl.name(), "InstanceProvider is null", "Setting Instance Not Found");
    return poolPropertyText(*instance, ENCRYPTION);
}

// ---- creation ----

std::uint32_t Service::createPool(vxk::dtype::InternalController* controller, const CimObjectPath& goal,
                                  std::list<std::string>& extents, long long size, std::string& poolName,
                                  std::string& poolId, bool cachingPool, bool r1ecPool) {
    (void)size;  // checked against the drives already; a new pool takes all of them
    // Returns 0 on success, 5 when the request is refused and 4 when the controller reports an
    // error status. All checks come before the single controller command, so a refusal leaves
    // nothing behind on the controller.
    env::FunctionLogger fl("StorageConfigurationServiceProvider::createPool");
    // One drive per extent is assumed from here on: this number feeds the RAID rules before any
    // extent has been resolved.
    int const count = static_cast<int>(extents.size());
    Descriptor descriptor{};
    // A new pool starts at the default stripe (code 7, 65536 bytes): a goal's depth outside the
    // table leaves it there.
    descriptor.stripeSize = 7;
    // One span unless the goal's rules change it; getRaidLevelFromGoal gets this variable by
    // reference.
    unsigned spanCount = 1;
    unsigned long long stripeDepth = 65536;
    std::string encryption;
    std::string piType;
    bool driveSecurity = false;
    descriptor.poolOnSSD = cachingPool;
    descriptor.poolOnSSCDEC = r1ecPool;
    int level = 5;
    if (!goal.isEmpty()) {
        env::Trace::traceDebugFormat("%s: Gather storage setting path...", fl.name());
        // Fetched here for the stripe depth and the encryption. getRaidLevelFromGoal and
        // getPITypeFromGeneratedSetting each fetch the setting again from its path.
        std::unique_ptr<cim::adap::CimInstance> setting =
            settingInstance(goal, fl.name(), "Instance Provider is null", "Cim Instance for Storage Setting is null");
        env::Trace::traceDebugFormat("Value of isPoolSSD Bit:%d", cachingPool ? 1 : 0);
        level = getRaidLevelFromGoal(controller, goal, spanCount, count);
        if (level == -1) {
            env::Trace::traceErrorFormat("%s -  Unknown RaidLevel", fl.name());
            return 5;
        }
        stripeDepth = static_cast<unsigned long long>(env::System::stringToLongLong(poolPropertyText(*setting, USERDATASTRIPEDEPTH)));
        encryption = poolPropertyText(*setting, ENCRYPTION);
        getPITypeFromGeneratedSetting(goal, piType);
    } else {
        env::Trace::traceDebugFormat("%s -  No Setting is passed, default Raid level 5 is used.", fl.name());
        // RAID 5 needs at least three drives, so with no goal one or two extents are answered with
        // 5. An empty list is caught here too, which means that the exception for an empty list
        // further down is reached only when a goal was given.
        if (count <= 2) {
            env::Trace::traceErrorFormat("%s -  Insufficient Drives for default Raid level 5.", fl.name());
            return 5;
        }
        piType = ZERO;
    }
    {
        // Held only while the controller's flags are read, and released on the early return as
        // well. No hold may span the controller command at the end.
        fwk::rep::RepositoryReadLock hold;
        vxk::dtype::Controller* record = poolRecordOf(controller, fl.name(), "dynamic cast on Controller failed");
        QVK_VERIFY(record != nullptr, fl.name(), "dynamic cast on Controller failed");
        Securing const securing = securingOf(encryption, poolSecurityOf(record));
        if (std::uint32_t const refused = poolRefusalOf(securing, fl.name()))
            return refused;
        // Drive encryption is only remembered here, because every drive must first prove capable;
        // controller encryption needs nothing of the drives and is entered at once as 2. Anything
        // else leaves 0.
        driveSecurity = securing == Securing::DRIVES;
        descriptor.encryption = securing == Securing::CONTROLLER ? 2 : 0;
    }
    env::Trace::traceDebugFormat("%s: Setting raid level to %d", fl.name(), level);
    // The span count found through the goal goes in ahead of setRAIDLevel, which receives the
    // whole descriptor to fill in the level's fields.
    descriptor.spanDepth = spanCount;
    int minimum = 0;
    setRAIDLevel(level, descriptor, minimum, count);
    env::Trace::traceDebugFormat("%s: Setting Stripe Size to %llu", fl.name(), stripeDepth);
    {
        // First pass over the extents: each must be a disk extent path that leads to a drive, else
        // the answer is 5. The drive pointers are dropped with the hold, so the second pass below
        // resolves the paths again.
        fwk::rep::RepositoryReadLock hold;
        for (std::string const& extent : extents)
            if (driveOfExtent(extent, fl.name(), false, POOL_DRIVE_NOT_FOUND) == nullptr)
                return 5;
    }
    setStripeSizeForPool(stripeDepth, descriptor);
    // An empty name means the caller chose none, and the pool gets the default one.
    descriptor.poolName = poolName.empty() ? Pool::POOL_NAME_DEFAULT : poolName;
    env::Trace::traceDebugFormat("%s -   Setting poolName to %s", fl.name(), descriptor.poolName.c_str());
    QVK_VERIFY(controller != nullptr, fl.name(), "Pool and Volume Manager is null");
    if (extents.empty()) {
        env::Trace::traceDebugFormat("%s: extentList is empty", fl.name());
        throw CimException(fl.name(), cim::adap::CIM_STATUS_FAILED, "extentList is empty", __LINE__, __FILE__);
    }
    env::Trace::traceDebugFormat("%s: Disk Drives extents have been given", fl.name());
    {
        // Second pass, under a new hold: the repository may have changed since the first, so a
        // path can now map to nothing. That case raises an invalid parameter exception here, while
        // the first pass answers 5.
        fwk::rep::RepositoryReadLock hold;
        for (std::string const& extent : extents) {
            CimObjectPath const path(extent);
            cim::prov::InstanceProvider* drives =
                poolProviderOf(getDispatcher(), path.getClassName(), fl.name(), "Instance Provider is null");
            cim::prov::MappedObjects const mapped = drives->mappedObjectsOf(path);
            if (mapped.empty()) {
                env::Trace::traceErrorFormat("%s -  Drive Extent List is null", fl.name());
                throw CimException(fl.name(), cim::adap::CIM_STATUS_INVALID_PARAMETER, "Drive Extent List is null",
                                   __LINE__, __FILE__);
            }
            auto* drive = dynamic_cast<PhysicalDrive*>(mapped.front());
            QVK_VERIFY(drive != nullptr, fl.name(), "dynamic cast failed on PhysicalDrive Object");
            env::Trace::traceDebugFormat("%s: Disk drive object has been obtained", fl.name());
            // Asked only when the drives are to do the encrypting. One drive that is not capable
            // refuses the whole pool, whatever the others can do.
            if (driveSecurity && drive->getValueAttributeInt(dl::pdattr::FDE_CAPABLE) == 0) {
                env::Trace::traceDebugFormat("%s: drive selected for secure pool is not FDE capable", fl.name());
                return 5;
            }
            // The OID is read only as a test that the extent stands for a real drive object; what
            // the controller gets is the drive descriptor text pushed below.
            std::string const oid = drive->getValueAttributeStr(dl::pdattr::PHYSICAL_DRIVE_OID);
            env::Trace::traceDebugFormat("%s: Gathered the drive's oid: %s", fl.name(), oid.c_str());
            if (oid.empty()) {
                env::Trace::traceDebugFormat("%s: The drive extent given is not a drive object", fl.name());
                return 5;
            }
            descriptor.drives.push_back(drive->getValueAttributeStr(dl::pdattr::DRIVE_DESCRIPTOR));
        }
    }
    // Set only now that each drive has passed the capability test above. The values are 1 for
    // encryption by the drives, 2 for encryption by the controller and 0 for none.
    if (driveSecurity)
        descriptor.encryption = 1;
    descriptor.piType = env::System::stringToUnsignedInt(piType);
    env::Trace::traceDebugFormat("%s: PItype: %d passed to createStoragePool", fl.name(), static_cast<int>(descriptor.piType));
    env::Trace::traceDebugFormat("%s: Calling create pool command", fl.name());
    // Runs without a read hold. A CimException passes unchanged, any other exception becomes code
    // 1 with this text, and a nonzero status is traced and answered as 4.
    std::uint32_t const status = converted(fl.name(), failedCall("CreateStoragePool failed"), [&]() {
        return controller->createStoragePool(descriptor, poolId);
    });
    if (status != 0) {
        env::Trace::traceDebugFormat("%s: createPool on top level system returned Error: %u", fl.name(), status);
        return 4;
    }
    return 0;
}

// ---- change ----

std::uint32_t Service::modifyPool(const fwk::dtype::OID& poolOid, std::string& poolName, const CimObjectPath& goal,
                                  const std::list<std::string>& extents, std::string& jobId, bool& jobStarted) {
    // Works in two phases. Under one read hold it checks the drives and copies what it needs of
    // the pool into locals; after that it talks to the controller without that hold. A pool
    // without arrays is changed by reading, editing and writing back its descriptor. A pool with
    // arrays must have exactly one volume and goes through securing, renaming and reconstruction.
    env::FunctionLogger fl("StorageConfigurationServiceProvider::modifyPool");
    vxk::dtype::InternalController* controller = nullptr;
    std::list<std::string> added;
    std::string poolOidText;
    bool withArrays = false;
    long long poolLevel = 0;
    int poolDrives = 0;
    fwk::dtype::OID volumeOid;
    int targetId = 0;
    {
        // The pool pointer is not used beyond this block; ids, texts and OIDs are carried out
        // instead. New code after the block should resolve the OID again under a hold of its own.
        fwk::rep::RepositoryReadLock hold;
        auto* pool = dynamic_cast<Pool*>(kit::RequestScope::resolve(poolOid));
        QVK_VERIFY(pool != nullptr, fl.name(), "Pool object is not found");
        // A null controller is tolerated until the drives have been checked, hence the test around
        // the block size query; the check further down then ends the request.
        controller = dynamic_cast<vxk::dtype::InternalController*>(pool->getTopLevelSystem());
        std::string userBlockSize;
        std::string emulatedBlockSize;
        if (controller != nullptr)
            controller->getBlockSizedata(pool, userBlockSize, emulatedBlockSize);
        std::string const poolBlockSize = normalisedBlockSize(userBlockSize);
        if (!extents.empty()) {
            env::Trace::traceDebugFormat("%s: Disk Extents are specified for modify pool", fl.name());
            // Holds the first drive's size, against which the later ones are compared. With
            // normalised sizes "512", "512" and "4096" the third drive is refused inside the loop.
            // Three drives of "4096" pass the loop but are refused after it when the pool has
            // "512".
            std::string extentsBlockSize;
            for (std::string const& extent : extents) {
                PhysicalDrive* drive = nullptr;
                getDriveObjectFromPath(drive, CimObjectPath(extent));
                QVK_VERIFY(drive != nullptr, fl.name(), "pdObj object is null");
                std::string const blockSize = normalisedBlockSize(drive->getValueAttributeStr(dl::pdattr::USER_DATA_BLOCK_SIZE));
                if (extentsBlockSize.empty())
                    extentsBlockSize = blockSize;
                if (blockSize != extentsBlockSize) {
                    env::Trace::traceErrorFormat("%s -  Cannot Modify a pool with PD's of Different BlockSizes", fl.name());
                    return 5;
                }
                // The descriptor text outlives the read hold, the drive pointer need not. Both
                // ways of changing the pool pass these texts to the controller.
                added.push_back(drive->getValueAttributeStr(dl::pdattr::DRIVE_DESCRIPTOR));
                env::Trace::traceDebugFormat("%s: The disk drive object has been obtained for modify pool, DriveDescriptor: %s",
                                             fl.name(), added.back().c_str());
            }
            if (extentsBlockSize != poolBlockSize) {
                env::Trace::traceErrorFormat("%s -  Cannot Modify a pool with PD's of Different BlockSizes", fl.name());
                return 5;
            }
        }
        QVK_VERIFY(controller != nullptr, fl.name(), "Top level system was not found");
        fwk::dtype::CollectionAttribute* arrays = pool->getCollectionAttribute(Pool::KEY_ARRAY_REF);
        QVK_VERIFY(arrays != nullptr, fl.name(), "getCollectionAttribute failed");
        poolOidText = pool->getValueAttributeStr(Pool::KEY_POOL_OID);
        // Decides which of the two ways is taken below. Arrays mean that a volume is expected on
        // the pool, so an empty volume list is then treated as a failure and not as an unused
        // pool.
        withArrays = arrays->numElements() != 0;
        if (withArrays) {
            std::unique_ptr<std::list<VirtualDisk*>> volumes = pool->getLdList();
            if (volumes == nullptr || volumes->empty()) {
                env::Trace::traceErrorFormat("%s -  VD List is null", fl.name());
                throw CimException(fl.name(), cim::adap::CIM_STATUS_FAILED, "VD List is null", __LINE__, __FILE__);
            }
            // The steps below work on a single target id, so a pool with two volumes is refused
            // with 5, even if only its name was to change.
            if (volumes->size() > 1) {
                env::Trace::traceErrorFormat("%s -  Pool contains more than one Volume", fl.name());
                return 5;
            }
            VirtualDisk* volume = volumes->front();
            QVK_VERIFY(volume != nullptr, fl.name(), "VirtualDisk object not found");
            volumeOid = volume->getOID();
            targetId = static_cast<int>(volume->getValueAttributeInt(VirtualDisk::KEY_TARGET_ID));
            // The level before the change. The later comparison with the goal's level decides
            // whether a reconstruction is needed.
            poolLevel = pool->getValueAttributeInt(Pool::KEY_RAID_LEVEL);
            // The present number of drives matters only for judging a goal, so the drive
            // collection is not required to exist without one.
            if (!goal.isEmpty()) {
                fwk::dtype::CollectionAttribute* drives = pool->getCollectionAttribute(Pool::KEY_DRIVES);
                QVK_VERIFY(drives != nullptr, fl.name(), "drives Object is NULL");
                poolDrives = drives->numElements();
            }
        }
    }

    if (!withArrays) {
        env::Trace::traceDebugFormat("%s: modify pool operation is called on VirtualStoragePool ", fl.name());
        // Filled from the controller first and then edited, because modifyStoragePool takes the
        // whole descriptor: a field the request does not mention has to go back with its present
        // value.
        Descriptor descriptor{};
        std::uint32_t status = converted(fl.name(), poolQelaBecomes("GetStoragePool command failed"),
                                         [&]() { return controller->getStoragePool(poolOidText, descriptor); });
        if (status != 0) {
            env::Trace::traceDebugFormat("%s: GetStoragePool failed", fl.name());
            // Passes the controller's status on as it is, unlike the failing modifyStoragePool
            // call below, which is answered with 4.
            return status;
        }
        // Appended before the goal is judged, so the RAID rules see the final number: a pool of
        // four drives with two added is judged as six.
        descriptor.drives.insert(descriptor.drives.end(), added.begin(), added.end());
        if (!goal.isEmpty()) {
            env::Trace::traceDebugFormat("%s: Gather storage setting path...", fl.name());
            std::unique_ptr<cim::adap::CimInstance> setting =
                settingInstance(goal, fl.name(), "Instance Provider is null", "Cim Instance for Storage Setting is null");
            unsigned spanCount = 1;
            int const count = static_cast<int>(descriptor.drives.size());
            int const level = getRaidLevelFromGoal(controller, goal, spanCount, count);
            if (level == -1) {
                env::Trace::traceErrorFormat("%s -  Unknown RaidLevel", fl.name());
                return 5;
            }
            env::Trace::traceDebugFormat("%s: Setting raid level to %d", fl.name(), level);
            descriptor.spanDepth = spanCount;
            int minimum = 0;
            setRAIDLevel(level, descriptor, minimum, count);
            env::Trace::traceDebugFormat("%s: Raid level has been set...", fl.name());
            env::Trace::traceDebugFormat("%s: Span Depth has been set to %u", fl.name(), descriptor.spanDepth);
            if (!poolName.empty()) {
                descriptor.poolName = poolName;
                env::Trace::traceDebugFormat("%s -   Setting poolName to %s", fl.name(), poolName.c_str());
            }
            // When the goal's depth has no stripe code, the stripe size read from the controller
            // stays in place.
            setStripeSizeForPool(
                static_cast<unsigned long long>(env::System::stringToLongLong(poolPropertyText(*setting, USERDATASTRIPEDEPTH))),
                descriptor);
            env::Trace::traceDebugFormat("%s: Stripe Size has been set.", fl.name());
            std::string const encryption = poolPropertyText(*setting, ENCRYPTION);
            // Only the SECURE text leads to the security checks. A goal with any other encryption
            // text writes 0 over the value the controller reported, whereas a request without a
            // goal leaves that value alone.
            if (encryption == SECURE) {
                // Also covers isDrivesFdeEnable below, which searches the repository and takes no
                // hold itself. It ends before the controller is called.
                fwk::rep::RepositoryReadLock hold;
                dl::ObjectList records = dl::objectsWithInt(nullptr, controller->getControllerId(),
                                                            dl::ctrlattr::CONTROLLER_ID, typeid(vxk::dtype::Controller));
                QVK_VERIFY(!records->empty(), fl.name(), "Controller list is empty");
                auto* record = dynamic_cast<vxk::dtype::Controller*>(records->front());
                QVK_VERIFY(record != nullptr, fl.name(), "dynamic cast on Controller failed");
                Securing const securing = securingOf(encryption, poolSecurityOf(record));
                if (std::uint32_t const refused = poolRefusalOf(securing, fl.name()))
                    return refused;
                // descriptor.drives holds the old and the added drives here, so all of them must
                // be capable, not just the new ones.
                if (securing == Securing::DRIVES && !isDrivesFdeEnable(descriptor.drives, controller)) {
                    env::Trace::traceDebugFormat("%s: drive selected for secure pool is not FDE capable", fl.name());
                    return 5;
                }
                descriptor.encryption = securing == Securing::DRIVES ? 1 : 2;
            } else {
                descriptor.encryption = 0;
            }
        }
        // Only a plain QelaException becomes code 1 with this text; a CimException and foreign
        // exceptions pass untouched.
        status = converted(fl.name(), poolQelaBecomes("CreateStoragePool command failed"),
                           [&]() { return controller->modifyStoragePool(poolOidText, descriptor); });
        if (status != 0) {
            env::Trace::traceDebugFormat("%s: modifyPool on top level system returned Error: %u", fl.name(), status);
            return 4;
        }
        return 0;
    }

    // Starts as the present level, so that without a goal it stays equal to poolLevel and causes
    // no reconstruction.
    long long level = poolLevel;
    std::string encryption;
    if (!goal.isEmpty()) {
        unsigned spanCount = 1;
        // The rules are given the number of drives after the expansion: three present and one
        // added count as four.
        level = getRaidLevelFromGoal(controller, goal, spanCount, poolDrives + static_cast<int>(added.size()));
        if (level == -1) {
            env::Trace::traceErrorFormat("%s -  Unknown RaidLevel", fl.name());
            return 5;
        }
        encryption = getEncryptionFromSetting(goal);
        // Stricter than for a pool without arrays, where an empty encryption text just means no
        // encryption. This check comes before the first controller command.
        if (encryption.empty()) {
            env::Trace::traceErrorFormat("%s -  Unknown Encryption value", fl.name());
            return 5;
        }
    }
    bool const drivesAdded = !added.empty();
    // Securing, renaming and reconstruction are separate steps in this order. The first failure
    // returns at once, and nothing here takes back a step that already succeeded.
    if (encryption == SECURE) {
        if (drivesAdded) {
            // Only the added drives are tested, since makePoolAndVdSecure tests the ones the pool
            // already has. The hold closes before that method is called, which takes its own and
            // then runs a controller command.
            fwk::rep::RepositoryReadLock hold;
            if (!isDrivesFdeEnable(added, controller)) {
                env::Trace::traceDebugFormat("%s: drive selected for secure pool is not FDE capable", fl.name());
                return 5;
            }
        }
        // Also returns 0 when the volume is already encrypted, so repeating a secure request still
        // goes on to the rename and the reconstruction.
        std::uint32_t const secured = makePoolAndVdSecure(poolOid, volumeOid);
        if (secured != 0) {
            env::Trace::traceErrorFormat("%s: makePoolAndVdSecure() failed with code %d", fl.name(), static_cast<int>(secured));
            return secured;
        }
    }
    if (!poolName.empty()) {
        std::uint32_t const renamed = converted(fl.name(), poolQelaBecomes("toplevelsystem returned error on modify storagepool"), [&]() {
            // Read afresh from the controller so that the write changes the name alone; a
            // descriptor with only the name filled in would hand over initial values for
            // everything else.
            Descriptor descriptor{};
            std::uint32_t status = controller->getStoragePool(poolOidText, descriptor);
            if (status != 0) {
                env::Trace::traceDebugFormat("%s: GetStoragePool failed", fl.name());
                return status;
            }
            descriptor.poolName = poolName;
            env::Trace::traceDebugFormat("%s -   Setting poolName: %s", fl.name(), poolName.c_str());
            status = controller->modifyStoragePool(poolOidText, descriptor);
            if (status != 0)
                env::Trace::traceDebugFormat("%s: modifyStoragePool failed", fl.name());
            return status;
        });
        // The controller's own status is the answer here, from the read as well as from the write.
        if (renamed != 0)
            return renamed;
    }
    // Skipped when neither drives nor level change, as for a pure rename. With drives the kind is
    // 1, even if the level changes too; for a level change alone it is 0. A RAID 5 pool with goal
    // level 6 and one new drive thus runs as kind 1 with level 6.
    if (drivesAdded || level != poolLevel) {
        auto const kind = static_cast<vxk::dtype::InternalController::ReconstructionType>(drivesAdded ? 1 : 0);
        std::uint32_t const status = converted(fl.name(), failedCall("CreateStoragePool command failed"), [&]() {
            return controller->startVolumeReconstruction(
                targetId, kind, static_cast<vxk::dtype::InternalController::RAIDLevel>(level), added, jobId);
        });
        if (status != 0) {
            env::Trace::traceDebugFormat("%s: startReconstruction i.e. PoolExpansion operation returned Error.", fl.name());
            return status;
        }
        // Set only after the controller accepted the job and never cleared here, so the caller has
        // to pass it in as false. The return value is 0 with or without a job; this flag is what
        // tells the two apart.
        jobStarted = true;
    }
    return 0;
}

// ---- securing ----

std::uint32_t Service::makePoolAndVdSecure(const fwk::dtype::OID& poolOid, const fwk::dtype::OID& volumeOid) {
    // Returns 0 when the volume is or already was encrypted, 1 when a condition is not met, and
    // otherwise the controller's status. Conditions are checked under the read hold, and the
    // command runs after it is released.
    env::FunctionLogger fl("StorageConfigurationServiceProvider::makePoolAndVdSecure");
    vxk::dtype::InternalController* controller = nullptr;
    Pool* pool = nullptr;
    VirtualDisk* volume = nullptr;
    std::uint32_t reference = 0;
    {
        fwk::rep::RepositoryReadLock hold;
        pool = dynamic_cast<Pool*>(kit::RequestScope::resolve(poolOid));
        volume = dynamic_cast<VirtualDisk*>(kit::RequestScope::resolve(volumeOid));
        // Only the case of two unresolved objects ends here. A volume without a pool gets an empty
        // volume list below and is refused by the size check, so in effect the pool has to
        // resolve.
        if (pool == nullptr && volume == nullptr) {
            env::Trace::traceErrorFormat("%s: Parameter Pool and Volume both are NULL", fl.name());
            return 1;
        }
        std::unique_ptr<fwk::rep::RepositoryObjectList> volumes =
            pool == nullptr ? std::make_unique<fwk::rep::RepositoryObjectList>() : getVdListfromPool(pool);
        // No volume is refused as well as several: the count must be exactly one.
        if (volumes->size() != 1) {
            env::Trace::traceErrorFormat("%s: More than 1 volume present. Cannot make VD secure.", fl.name());
            return 1;
        }
        // If the volume's OID leads to no virtual disk, the only volume on the pool takes its
        // place.
        if (volume == nullptr)
            volume = dynamic_cast<VirtualDisk*>(volumes->front());
        QVK_VERIFY(volume != nullptr, fl.name(), "virtualDiskObj Object is NULL");
        controller = dynamic_cast<vxk::dtype::InternalController*>(volume->getTopLevelSystem());
        QVK_VERIFY(controller != nullptr, fl.name(), "Internal Controller not initialized");
        // Comes ahead of the key and drive checks, so a volume that is already encrypted answers 0
        // even if the controller's flags would now refuse it.
        if (volume->getValueAttributeInt(vdattr::ENCRYPTION_TYPE) != 0) {
            env::Trace::traceDebugFormat("%s: Volume is already secure. No modification required.", fl.name());
            return 0;
        }
        vxk::dtype::Controller* record = poolRecordOf(controller, fl.name(), "controller Object is NULL");
        if (record == nullptr) {
            env::Trace::traceErrorFormat("%s: No controller found!", fl.name());
            return 1;
        }
        ControllerSecurity const security = poolSecurityOf(record);
        // All three flags are needed, because the encryption is done by the drives. Whether the
        // controller itself may encrypt is not consulted, in contrast to securingOf, which
        // receives all four flags.
        if (!security.supportSecurity || !security.useFdeOnly || !security.lockKeyAssigned) {
            env::Trace::traceErrorFormat("%s: Either USE_FDE_ONLY or LOCK_KEY_ASSIGNED is not set on controller.", fl.name());
            return 1;
        }
        fwk::rep::RepositoryObjectList drives;
        // Every drive found must be capable; the first that is not ends the request with 1 before
        // any command is sent.
        getDriveListFromPool(pool, drives);
        for (fwk::dtype::RepositoryObject* object : drives) {
            auto* drive = dynamic_cast<PhysicalDrive*>(object);
            QVK_VERIFY(drive != nullptr, fl.name(), "Physical Drive object is NULL");
            if (drive->getValueAttributeInt(dl::pdattr::FDE_CAPABLE) == 0) {
                env::Trace::traceErrorFormat("%s: Drive is not FDE capable.", fl.name());
                return 1;
            }
        }
        // Read last and under the hold, as a plain number that the command can use after the hold
        // is gone.
        reference = static_cast<std::uint32_t>(volume->getValueAttributeInt(vdattr::REF));
    }
    // The request's scope keeps both objects readable across the card command; the controller
    // object writes their changes by OID.
    std::uint32_t const status = controller->makeVDSecure(reference, volume, pool);
    // The status is only traced here and returned unchanged, so modifyPool can pass it on to its
    // own caller.
    if (status != 0)
        env::Trace::traceErrorFormat("%s: makeVDSecure() failed with code %d", fl.name(), static_cast<int>(status));
    return status;
}

// True only if every descriptor leads to a drive that is capable; the first that does not ends the
// search. An unknown descriptor counts as not capable, and an empty list gives true. It takes no
// read hold: modifyPool holds one around both of its calls.
bool Service::isDrivesFdeEnable(const std::list<std::string>& descriptors, vxk::dtype::InternalController* controller) {
    env::FunctionLogger fl("StorageConfigurationServiceProvider::isDrivesFdeEnable");
    for (std::string const& descriptor : descriptors) {
        // Searched under the given controller only, since another one may have a drive of the same
        // descriptor.
        dl::ObjectList drives = dl::objectsWithText(controller, descriptor, dl::pdattr::DRIVE_DESCRIPTOR, typeid(PhysicalDrive));
        if (drives->empty()) {
            env::Trace::traceDebugFormat("%s -  disk not found", fl.name());
            return false;
        }
        auto* drive = dynamic_cast<PhysicalDrive*>(drives->front());
        QVK_VERIFY(drive != nullptr, fl.name(), "PhysicalDrive Object is NULL");
        if (drive->getValueAttributeInt(dl::pdattr::FDE_CAPABLE) == 0) {
            env::Trace::traceDebugFormat("%s: drive selected for secure pool is not FDE capable", fl.name());
            return false;
        }
    }
    return true;
}

// Lists the volumes that lie on the pool by comparing array OIDs, as each volume's spans name the
// arrays they use. The caller owns the list but not the objects in it, and should hold the read
// lock while using them. `pool` must not be null. The result is never null; no match gives an
// empty list.
std::unique_ptr<fwk::rep::RepositoryObjectList> Service::getVdListfromPool(fwk::dtype::RepositoryObject* pool) {
    env::FunctionLogger fl("StorageConfigurationServiceProvider::getVdListfromPool");
    auto volumes = std::make_unique<fwk::rep::RepositoryObjectList>();
    fwk::dtype::CollectionAttribute* arrays = pool->getCollectionAttribute(Pool::KEY_ARRAY_REF);
    QVK_VERIFY(arrays != nullptr, fl.name(), "getCollectionAttribute failed");
    std::vector<std::string> const arrayOids = vxk::dtype::pools::textsOf(arrays);
    if (arrayOids.empty()) {
        env::Trace::traceDebugFormat("%s: Pool has no Arrays", fl.name());
        return volumes;
    }
    // The pool's first array stands for the whole pool: spans are compared with this OID alone.
    std::string const& first = arrayOids.front();
    // The query hands over a list that has to be freed, hence the unique_ptr. Null is treated like
    // a repository without volumes.
    std::unique_ptr<fwk::rep::RepositoryObjectList> all(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(VirtualDisk)));
    if (all == nullptr)
        return volumes;
    for (fwk::dtype::RepositoryObject* object : *all) {
        auto* volume = dynamic_cast<VirtualDisk*>(object);
        QVK_VERIFY(volume != nullptr, fl.name(), "vd Object is NULL");
        auto* spans = dynamic_cast<fwk::dtype::CollectionAttribute*>(volume->getAttribute(VirtualDisk::KEY_SPAN));
        // A volume without a span collection cannot be placed on any array and is passed over,
        // whereas an object that is no virtual disk at all is a failure.
        if (spans == nullptr)
            continue;
        // With a depth of 1 only the first span is looked at; a deeper volume has all its spans
        // compared.
        bool const spanned = volume->getValueAttributeInt(VirtualDisk::KEY_SPAN_DEPTH) > 1;
        fwk::dtype::CollectionIterator it = spans->iterator();
        while (it.hasNext()) {
            bool const onPool = poolSpanArrayOf(it.nextTuple()) == first;
            if (onPool)
                volumes->push_back(volume);
            if (!spanned)
                break;
        }
    }
    return volumes;
}

// Appends to `drives` without clearing it, so the caller passes an empty list. A pool with a
// missing or empty drive collection is a failure, but a single descriptor that leads to no drive
// is traced and skipped. The result can therefore be shorter than the pool's own list. The caller
// holds the read lock.
void Service::getDriveListFromPool(Pool* pool, fwk::rep::RepositoryObjectList& drives) {
    env::FunctionLogger fl("StorageConfigurationServiceProvider::getDriveListFromPool");
    fwk::dtype::CollectionAttribute* all = pool->getCollectionAttribute(Pool::KEY_DRIVES);
    QVK_VERIFY(all != nullptr, fl.name(), "allPD CollectionAttribute is NULL");
    QVK_VERIFY(all->numElements() > 0, fl.name(), "Drive list is empty in Pool");
    for (std::string const& descriptor : vxk::dtype::pools::textsOf(all)) {
        env::Trace::traceDebugFormat("%s: allDriveIter.hasNext()", fl.name());
        // Only the pool's own controller: another controller may have a drive of the same
        // descriptor.
        dl::ObjectList found = dl::objectsWithText(pool->getTopLevelSystem(), descriptor, dl::pdattr::DRIVE_DESCRIPTOR,
                                                   typeid(PhysicalDrive));
        if (found->empty()) {
            env::Trace::traceDebugFormat("%s: pdList->size() == 0", fl.name());
            continue;
        }
        drives.push_back(found->front());
    }
}

// ---- request checks ----

void Service::getPoolObjectFromPath(Pool*& pool, const CimObjectPath& path) {
    // Leaves `pool` null for an empty path and for a path that maps to nothing; an object of
    // another type raises an exception. Callers therefore have to test for null and expect
    // exceptions too. It takes no read hold, so the caller needs one for as long as it uses the
    // pointer.
    env::FunctionLogger fl("StorageConfigurationServiceProvider::getPoolObjectFromPath");
    // Cleared before anything can fail, so a caller never goes on with a pointer from an earlier
    // request.
    pool = nullptr;
    converted(fl.name(), POOL_RESOLVE_TABLE, [&]() {
        if (path.isEmpty()) {
            env::Trace::traceDebugFormat("%s -  StoragePool object path is empty", fl.name());
            return;
        }
        cim::prov::InstanceProvider* pools = poolProviderOf(getDispatcher(), path.getClassName(), fl.name(), "InstanceProvider is null");
        cim::prov::MappedObjects const mapped = pools->mappedObjectsOf(path);
        if (mapped.empty()) {
            env::Trace::traceErrorFormat("%s -  No mapped repository object found for ObjectPath: %s", fl.name(),
                                         path.toStr(false).c_str());
            return;
        }
        // Only the first mapped object counts. The list was tested just before, because front() on
        // an empty one is undefined.
        pool = dynamic_cast<Pool*>(mapped.front());
        QVK_VERIFY(pool != nullptr, fl.name(), "Pool object is not found");
        env::Trace::traceDebugFormat("%s -  Got pool object", fl.name());
    });
}

// The counterpart of getPoolObjectFromPath for drives, with the same three outcomes: a drive, null
// for an empty or unmapped path, or an exception for an object of another type. The lifetime of
// the pointer again depends on the caller's read hold.
void Service::getDriveObjectFromPath(PhysicalDrive*& drive, const CimObjectPath& path) {
    env::FunctionLogger fl("StorageConfigurationService::getDriveObjectFromPath");
    drive = nullptr;
    converted(fl.name(), POOL_RESOLVE_TABLE, [&]() {
        if (path.isEmpty())
            return;
        env::Trace::traceDebugFormat("%s: Got class name...%s", fl.name(), path.getClassName().c_str());
        cim::prov::InstanceProvider* drives = poolProviderOf(getDispatcher(), path.getClassName(), fl.name(), "InstanceProvider is null");
        cim::prov::MappedObjects const mapped = drives->mappedObjectsOf(path);
        if (mapped.empty()) {
            env::Trace::traceErrorFormat("%s -  No mapped repository object found for ObjectPath: %s", fl.name(),
                                         path.toStr(false).c_str());
            return;
        }
        drive = dynamic_cast<PhysicalDrive*>(mapped.front());
        QVK_VERIFY(drive != nullptr, fl.name(), "PhysicalDrive object is not found");
        env::Trace::traceDebugFormat("%s -  Got PhysicalDrive object", fl.name());
    });
}

// Adds a class check to getDriveObjectFromPath: null means either that the text is no disk extent
// path or that no drive was found. `error` sets the level of the two traces made here, not of
// those inside the resolver. `notFound` must contain two %s, for the context and then the path.
PhysicalDrive* Service::driveOfExtent(const std::string& extent, const char* context, bool error, const char* notFound) {
    auto trace = [error](const char* format, const char* a, const char* b) {
        if (error)
            env::Trace::traceErrorFormat(format, a, b);
        else
            env::Trace::traceDebugFormat(format, a, b);
    };
    CimObjectPath const path(extent);
    if (!poolIsClass(path, "_DiskExtent")) {
        // The format has two %s, so the empty text fills the second one.
        trace("%s -  Invalid Input Paramer \" InExtents\" %s", context, "");
        return nullptr;
    }
    PhysicalDrive* drive = nullptr;
    getDriveObjectFromPath(drive, path);
    if (drive == nullptr)
        trace(notFound, context, path.toStr(false).c_str());
    return drive;
}

// Null stands for a reference of another class, traced at ERROR, or for a pool that was not found,
// traced at DEBUG. `notFound` is used as a format and needs two %s, for the context and the path.
Pool* Service::poolOfReference(const CimObjectPath& path, const char* context, const char* notFound) {
    if (!poolIsClass(path, "_StoragePool")) {
        env::Trace::traceErrorFormat("%s -   Invalid input parameter \" Pool\".", context);
        return nullptr;
    }
    Pool* pool = nullptr;
    getPoolObjectFromPath(pool, path);
    if (pool == nullptr)
        env::Trace::traceDebugFormat(notFound, context, path.toStr(false).c_str());
    return pool;
}

// Fills the output arguments while it checks, so they may be partly set when the request is
// refused. Returns 0 when the request may go on, 5 for a bad parameter and 4097 for a size that
// cannot be met; an exception becomes code 1 with its own text. `newPool` is only ever set to
// false and `size` only when given, so the caller provides the starting values.
std::uint32_t Service::verifyInputParamsForCreateOrModifyPool(const cim::adap::CimPropertyMap& inArgs,
                                                              std::string& elementName, Pool*& pool,
                                                              std::list<std::string>& extents, CimObjectPath& goal,
                                                              long long& size, bool& newPool) {
    env::FunctionLogger fl("StorageConfigurationServiceProvider::verifyInputParamsForCreateOrModifyPool");
    return converted(fl.name(), POOL_CHECKS_TABLE, [&]() -> std::uint32_t {
        // The block size of this request: of the named pool, else of the drives.
        std::string requestBlockSize;
        // A pool name must be new across the whole repository, not just under one controller. Case
        // is ignored: with a pool "Data1" present, "data1" is answered with 5.
        if (const CimValue* name = poolGiven(inArgs, ELEMENTNAME)) {
            elementName = name->getValue();
            std::unique_ptr<fwk::rep::RepositoryObjectList> pools(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(Pool)));
            if (pools != nullptr)
                for (fwk::dtype::RepositoryObject* object : *pools) {
                    QVK_VERIFY(dynamic_cast<Pool*>(object) != nullptr, fl.name(), "Pool Object is NULL");
                    if (poolLower(object->getValueAttributeStr(Pool::KEY_POOL_NAME)) == poolLower(elementName)) {
                        env::Trace::traceDebugFormat("%s -  Pool Name already exist", fl.name());
                        return 5;
                    }
                }
        }
        if (const CimValue* reference = poolGiven(inArgs, POOL)) {
            pool = poolOfReference(CimObjectPath(reference->getValue()), fl.name());
            if (pool == nullptr)
                return 5;
            // If the controller or its block size is not known, requestBlockSize stays empty and
            // the size check at the end uses the drives' block size.
            if (auto* controller = dynamic_cast<vxk::dtype::InternalController*>(pool->getTopLevelSystem())) {
                if (std::uint32_t const size = knownBlockSizeOf(controller, pool))
                    requestBlockSize = std::to_string(size);
            }
            newPool = false;
        }
        if (const CimValue* requested = poolGiven(inArgs, SIZE))
            size = env::System::stringToLongLong(requested->getValue());
        // Becomes true only after the goal's class and its object have both been confirmed. It
        // matters when no extents are given, where a goal is the only thing left to change.
        bool usableGoal = false;
        if (const CimValue* setting = poolGiven(inArgs, GOAL)) {
            goal = CimObjectPath(setting->getValue());
            env::Trace::traceDebugFormat("%s: Classname for storage setting: %s", fl.name(), poolLower(goal.getClassName()).c_str());
            if (!poolIsClass(goal, "_GeneratedStorageSetting") && !poolIsClass(goal, "_PottedStorageSetting")) {
                env::Trace::traceDebugFormat("%s: invalid Parameter GOAL ", fl.name());
                return 5;
            }
            cim::prov::InstanceProvider* settings =
                poolProviderOf(getDispatcher(), goal.getClassName(), fl.name(), "Provider not found ", true);
            // Only the existence of the setting is tested here; its values are read later from the
            // path in `goal`.
            cim::prov::MappedObjects const mapped = settings->mappedObjectsOf(goal);
            if (mapped.empty()) {
                env::Trace::traceDebugFormat("%s: No mapped repository object found                         for input parameter GOAL ",
                                             fl.name());
                return 5;
            }
            usableGoal = true;
        }
        if (const CimValue* parents = poolGiven(inArgs, INPOOLS)) {
            // At most one parent pool may be named. An empty list is accepted, and the one path is
            // checked for class and existence but not passed on to the caller.
            std::vector<std::string> const paths = parents->getValueCollection();
            if (paths.size() > 1) {
                env::Trace::traceErrorFormat("%s: invalid input parameter \"InPools\".", fl.name());
                return 5;
            }
            if (paths.size() == 1) {
                CimObjectPath const parent(paths.front());
                if (!poolIsClass(parent, "_ParentStoragePool")) {
                    env::Trace::traceErrorFormat("%s -   Invalid input parameter \" InPool\".", fl.name());
                    return 5;
                }
                cim::prov::InstanceProvider* parentPools =
                    poolProviderOf(getDispatcher(), parent.getClassName(), fl.name(), "Provider not found ", true);
                cim::prov::MappedObjects const mapped = parentPools->mappedObjectsOf(parent);
                if (mapped.empty()) {
                    env::Trace::traceErrorFormat("%s: invalid input parameter \"InPools\".", fl.name());
                    return 5;
                }
            }
        }
        auto const extentArgument = inArgs.find(INEXTENTS);
        // Kept apart from the NUL test so that the trace can tell a missing parameter from a NUL
        // one. Either is accepted only for an existing pool with a confirmed goal; a new pool
        // without the parameter is answered with 5.
        bool const extentsPresent = extentArgument != inArgs.end();
        if (!extentsPresent || extentArgument->second.isNul()) {
            if (newPool || !usableGoal) {
                if (extentsPresent)
                    env::Trace::traceDebugFormat("%s -  Parameter \"InExtents\" is Null", fl.name());
                else
                    env::Trace::traceDebugFormat("%s -  Parameter \"InExtents\" is required for creating new pool", fl.name());
                return 5;
            }
        } else {
            // A list that is given but empty gets past the test above, for a new pool too. It then
            // returns 0 below if no size was asked for, and createPool deals with the missing
            // drives.
            std::vector<std::string> const texts = extentArgument->second.getValueCollection();
            extents.assign(texts.begin(), texts.end());
        }
        // Without drives there is nothing to measure a size against, so any size other than 0
        // gives 4097.
        if (extents.empty()) {
            if (size != 0) {
                env::Trace::traceDebugFormat("%s -  Size not supprted ", fl.name());
                return 4097;
            }
            return 0;
        }
        // Has to come after the return for an empty list, since verifyPDAllowedInPool reads the
        // first extent without testing for one.
        if (verifyPDAllowedInPool(extents) != 0) {
            env::Trace::traceDebugFormat("%s -  verifyPDAllowedInPool Failed!", fl.name());
            return 5;
        }
        long long blocks = 0;
        std::string drivesBlockSize;
        for (std::string const& extent : extents) {
            PhysicalDrive* drive = driveOfExtent(extent, fl.name(), false, POOL_DRIVE_NOT_FOUND);
            if (drive == nullptr)
                return 5;
            std::string const blockSize = normalisedBlockSize(drive->getValueAttributeStr(dl::pdattr::USER_DATA_BLOCK_SIZE));
            // The first drive sets the block size that all others must share. The texts are
            // normalised first, so that the comparison is between like forms.
            if (drivesBlockSize.empty())
                drivesBlockSize = blockSize;
            if (blockSize != drivesBlockSize) {
                env::Trace::traceErrorFormat("%s -  Cannot Create a pool with PD's of Different BlockSizes", fl.name());
                return 5;
            }
            // Summed in blocks, not bytes; the block size is multiplied in once after the loop,
            // which works because all the drives share it.
            blocks += drive->getValueAttributeInt(dl::pdattr::COERCED_SIZE);
            if (drive->getValueAttributeInt(dl::pdattr::BOOT_FLAG) == 1) {
                env::Trace::traceErrorFormat("%s -  Drive is having boot sector, ObjectPath: %s", fl.name(),
                                             CimObjectPath(extent).toStr(false).c_str());
                return 5;
            }
        }
        // The named pool's block size goes before the drives'; "512" means 512 bytes and any other
        // text 4096. Two drives of 1000 blocks at 512 bytes offer 1024000 bytes: a size of 1024000
        // passes and 1024001 gives 4097.
        long long const blockSize = (requestBlockSize.empty() ? drivesBlockSize : requestBlockSize) == "512" ? 512 : 4096;
        if (size > blocks * blockSize) {
            env::Trace::traceDebugFormat("%s -  Size not supprted ", fl.name());
            return 4097;
        }
        return 0;
    });
}

// Returns 0 when the drives may share a pool and 5 when they may not or one cannot be resolved.
// `extents` must not be empty, because the first entry is read straight away. It takes no read
// hold itself.
int Service::verifyPDAllowedInPool(const std::list<std::string>& extents) {
    env::FunctionLogger fl("StorageConfigurationServiceProvider::isPDAllowedInPool");
    auto driveOf = [&](const std::string& extent) { return driveOfExtent(extent, fl.name(), true, POOL_DRIVE_NOT_FOUND); };
    PhysicalDrive* first = driveOf(extents.front());
    if (first == nullptr)
        return 5;
    // The first drive's controller provides the mixing flags for the whole list.
    auto* controller = dynamic_cast<vxk::dtype::InternalController*>(first->getTopLevelSystem());
    QVK_VERIFY(controller != nullptr, fl.name(), "topLevelSystem NULL");
    vxk::dtype::Controller* record = poolRecordOf(controller, fl.name(), "dynamic cast on Controller failed");
    if (record == nullptr) {
        env::Trace::traceErrorFormat("%s -  Controller object not found.", fl.name());
        return 5;
    }
    MixingFlags const flags{record->getValueAttributeInt(ctrlattr::ALLOW_SSD_HDD_MIX_IN_LD) != 0,
                            record->getValueAttributeInt(ctrlattr::ALLOW_SSD_MIX_IN_LD) != 0,
                            record->getValueAttributeInt(ctrlattr::ALLOW_MIX_IN_LD) != 0};
    std::uint32_t const inForce = categoriesInForce(flags);
    // With no category in force there is no rule to break, so the other drives are not even
    // resolved.
    if (inForce == 0)
        return 0;
    std::vector<std::pair<long long, long long>> kinds;
    for (std::string const& extent : extents) {
        PhysicalDrive* drive = driveOf(extent);
        if (drive == nullptr)
            return 5;
        long long const media = drive->getValueAttributeInt(dl::pdattr::MEDIA_TYPE);
        long long const interfaceType = drive->getValueAttributeInt(dl::pdattr::STATE_DDF_INTF);
        // A negative category means that this media and interface type fits none of those in
        // force. One such drive refuses the list before mixing is judged.
        if (categoryOf(media, interfaceType, inForce) < 0) {
            env::Trace::traceErrorFormat("%s -  Invalid disk type", fl.name());
            return 5;
        }
        kinds.emplace_back(media, interfaceType);
    }
    // Judged after the loop, because mixing is a property of the whole set: a drive that is fine
    // alone can be refused for its neighbours.
    if (mixingOf(flags, kinds) != Mixing::ALLOWED) {
        env::Trace::traceErrorFormat("%s -  Disk type mismatch. Mixing rules are not satisfied!", fl.name());
        return 5;
    }
    return 0;
}

// Settles which protection information type the request asks for, from goal and pool, compares the
// drives with it and leaves the verdict to piVerdict. Conflicts between goal and pool, and objects
// that cannot be found, are answered with 5 here; exceptions become code 1 with their own text.
std::uint32_t Service::verifySettingForPItypeSupport(const CimObjectPath& path, const cim::adap::CimPropertyMap& inArgs,
                                                     const std::list<std::string>& extents) {
    env::FunctionLogger fl("StorageConfigurationServiceProvider::verifySettingForPItypeSupport");
    return converted(fl.name(), POOL_CHECKS_TABLE, [&]() -> std::uint32_t {
        vxk::dtype::InternalController* controller = nullptr;
        {
            // Ends before the controller is queried. Only the controller pointer is carried out of
            // the block, and a second hold is taken for the rest of the work.
            fwk::rep::RepositoryReadLock hold;
            std::unique_ptr<fwk::rep::RepositoryObjectList> list = getMappedObjectList(&path);
            QVK_VERIFY(list != nullptr && !list->empty(), fl.name(), "Mallformed object path ");
            auto* record = dynamic_cast<vxk::dtype::Controller*>(list->front());
            QVK_VERIFY(record != nullptr, fl.name(), "dynamic cast on Controller object is failed");
            controller = dynamic_cast<vxk::dtype::InternalController*>(record->getTopLevelSystem());
            QVK_VERIFY(controller != nullptr, fl.name(), "tls Object is NULL");
        }
        _QV_CTRL_PROP properties;
        _QV_CTRL_INFO information;
        // Zeroed so that the bits tested below read as 0 wherever the call fills nothing in.
        std::memset(&properties, 0, sizeof properties);
        std::memset(&information, 0, sizeof information);
        std::uint32_t const read = controller->getQVCtrlPropAndInfo(properties, information);
        PiFacts facts;
        // Information byte 1956 bit 0: protection information supported; properties byte 34 bit 0:
        // enabled.
        facts.supported = read == 0 && (reinterpret_cast<const std::uint8_t*>(&information)[1956] & 0x01) != 0;
        facts.enabled = (reinterpret_cast<const std::uint8_t*>(&properties)[34] & 0x01) != 0;
        env::Trace::traceDebugFormat("%s: PI_Is_Supported_by_ctrl %d ", fl.name(), facts.supported ? 1 : 0);

        // Marks a type that nobody gave. It has to differ from 0, because 0 is a real answer: a
        // goal or pool without protection information.
        constexpr std::uint32_t UNSET = 0xFFFFFFFFu;
        std::uint32_t goalType = UNSET;
        std::uint32_t poolType = UNSET;
        // Stays until the lambda returns, as the setting, pool and drive objects are all read from
        // here on.
        fwk::rep::RepositoryReadLock hold;
        if (const CimValue* setting = poolGiven(inArgs, GOAL)) {
            // A given goal counts as type 0 until a generated setting says otherwise, so a potted
            // setting always asks for 0. Together with a pool of type 1 it is therefore refused as
            // a mismatch.
            goalType = 0;
            CimObjectPath const goal(setting->getValue());
            env::Trace::traceDebugFormat("%s: Classname for storage setting: %s", fl.name(), poolLower(goal.getClassName()).c_str());
            if (poolIsClass(goal, "_GeneratedStorageSetting")) {
                cim::prov::InstanceProvider* settings =
                    poolProviderOf(getDispatcher(), goal.getClassName(), fl.name(), "Provider not found ", true);
                cim::prov::MappedObjects const mapped = settings->mappedObjectsOf(goal);
                if (mapped.empty()) {
                    env::Trace::traceDebugFormat("%s: No mapped repository object found \t                        for input parameter GOAL ",
                                                 fl.name());
                    return 5;
                }
                auto* generated = dynamic_cast<vxk::dtype::GeneratedStorageSetting*>(mapped.front());
                if (generated == nullptr) {
                    env::Trace::traceDebugFormat("%s -  GeneratedStorageSetting repository object not found for the Goal", fl.name());
                    return 5;
                }
                goalType = env::System::stringToUnsignedInt(generated->getValueAttributeStr(vxk::dtype::gattr::PI_TYPE));
                env::Trace::traceDebugFormat("%s - PIType is %d in Goal parameter", fl.name(), static_cast<int>(goalType));
            }
        }
        if (const CimValue* reference = poolGiven(inArgs, POOL)) {
            poolType = 0;
            Pool* pool = poolOfReference(CimObjectPath(reference->getValue()), fl.name(),
                                         "%s -  poolObj repository object not found for the Goal");
            if (pool == nullptr)
                return 5;
            poolType = env::System::stringToUnsignedInt(pool->getValueAttributeStr(Pool::KEY_PI_TYPE));
            env::Trace::traceDebugFormat("%s - PIType is %d in Pool parameter", fl.name(), static_cast<int>(poolType));
        }
        // Goal and pool have to agree if both are given. Goal 1 alone gives 1, pool 2 alone gives
        // 2, goal 1 with pool 2 is answered with 5, and so is a request with neither.
        if (poolType != UNSET) {
            if (goalType == UNSET) {
                goalType = poolType;
            } else if (goalType != poolType) {
                env::Trace::traceDebugFormat("%s -PIType in Goal and Pool mismatch!! PIType in Goal: %d and PIType in Pool: %d",
                                             fl.name(), static_cast<int>(goalType), static_cast<int>(poolType));
                return 5;
            }
        } else if (goalType == UNSET) {
            env::Trace::traceDebugFormat("%s - Inparameter does not have goal or pool", fl.name());
            return 5;
        }
        facts.goal = goalType;
        // Type 0 asks nothing of the drives, so they are not looked up at all in that case.
        if (goalType != 0) {
            for (std::string const& extent : extents) {
                PhysicalDrive* drive =
                    driveOfExtent(extent, fl.name(), false, "%s -\tPhysicalDrive object not found for the InputExtent: %s");
                if (drive == nullptr)
                    return 5;
                std::string const eligible = drive->getValueAttributeStr(dl::pdattr::PI_ELIGIBLE);
                env::Trace::traceDebugFormat("%s - pdPIValueStr %s", fl.name(), eligible.c_str());
                // Only the text "0" counts as not eligible. The loop stops at the first drive that
                // is not eligible or has another type, since one finding is enough for the
                // verdict, so the facts describe that drive only.
                if (eligible == "0") {
                    facts.notEligible = true;
                    env::Trace::traceDebugFormat("%s - PD not PI Eligible!! ", fl.name());
                    break;
                }
                auto const driveType = static_cast<std::uint32_t>(drive->getValueAttributeInt(dl::pdattr::PI_TYPE));
                if (driveType != goalType) {
                    facts.mismatch = true;
                    // Keeps the type of the drive that differed, so that piVerdict can take it
                    // into account along with the goal's type.
                    facts.drivePiType = driveType;
                    env::Trace::traceDebugFormat("%s - PIType mismatch!! PD PIType: %d, Goal PIType: %d", fl.name(),
                                                 static_cast<int>(driveType), static_cast<int>(goalType));
                    break;
                }
            }
        }
        // The controller's support and enabled bits were only collected above; they are weighed
        // here together with the goal's type and the findings about the drives.
        return piVerdict(facts, fl.name());
    });
}

} // namespace cim::prov::smi13::dod::blockservices
