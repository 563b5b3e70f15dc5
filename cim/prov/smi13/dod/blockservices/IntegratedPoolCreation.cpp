// Pool creation on the integrated configuration service: the parameter checks, the protection-
// information checks and the pool request handed to the controller object, which records the pool
// in the repository only (no card command until a volume is made in it).

#include "cim/prov/smi13/dod/blockservices/IntegratedStorageConfigurationServiceProvider.h"
#include "env/Lasting.h"

#include "cim/adap/CimException.h"
#include "cim/adap/CimText.h"
#include "cim/prov/ProviderFacade.h"
#include "cim/prov/smi13/DodConstant.h"
#include "cim/prov/smi13/ReturnCodes.h"
#include "cim/prov/smi13/dod/blockservices/StorageConfigurationConversions.h"
#include "cim/prov/smi13/dod/blockservices/VolumeSupport.h"
#include "cim/prov/smi13/dod/diskdrivelite/DriveSupport.h"
#include "env/Constants.h"
#include "env/FunctionLogger.h"
#include "env/Lock.h"
#include "env/Mutex.h"
#include "env/QelaException.h"
#include "env/System.h"
#include "env/Trace.h"
#include "fwk/dtype/ValueAttribute.h"
#include "fwk/rep/Repository.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/GeneratedStorageSetting.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/dtype/Pool.h"

#include <cstring>
#include <typeinfo>

namespace cim::prov::smi13::dod::blockservices {

namespace dl = cim::prov::smi13::dod::diskdrivelite;
namespace kit = cim::prov::kit;
using cim::adap::CimValue;

namespace {

const char* const IR_POOL_STEP = "IntegratedStorageConfigurationServiceProvider::";
constexpr long long LIBTYPE_IR2 = 0x2000000;
constexpr std::uint32_t DEFAULT_STRIPE_DEPTH = 65536;

// The pool limit, the name check and the creation of one pool are one step for all controllers.
env::Mutex& poolCreationMutex() {
    static env::Mutex& mutex = env::lastingObject<env::Mutex>(env::LockRank::INTEGRATED_POOL_CREATION);
    return mutex;
}

CimValue poolAnswer(const std::string& code) {
    return CimValue(code, cim::adap::UINT32);
}

std::string poolLowerClassWord(const char* classWord) {
    return cim::adap::toLowerAscii(env::VENDOR_STRING + UNDERSCORE + classWord);
}

bool poolArgPresent(const cim::adap::CimPropertyMap& in, const std::string& name) {
    auto const given = in.find(name);
    return given != in.end() && !given->second.isNul();
}

// The text of a property of an instance; fails as reading a null value fails when it has none.
std::string poolPropertyText(const cim::adap::CimInstance& instance, const char* name) {
    return instance.getProperty(name).getValue();
}

// The request checks of pool creation: a CimException passes, any other failure becomes code 1
// with the caught text ("Unknown Error" for what is no env::QelaException).
// clang-format off
const Conversion IR_POOL_CHECKS{
    caughtCim(KEEP_CODE, nullptr), caughtQela(1, CAUGHT_TEXT), caughtOther(1, "Unknown Error")};
// clang-format on

// A stored text attribute, `absent` when the object has none.
std::string poolTextOr(fwk::dtype::RepositoryObject& object, int key, const std::string& absent) {
    auto* value = dynamic_cast<fwk::dtype::ValueAttribute*>(object.getAttribute(key));
    return value == nullptr ? absent : value->getStrValue(false);
}

} // namespace

std::uint32_t IntegratedStorageConfigurationServiceProvider::getStripeSize(std::uint32_t depth) {
    int const code = stripeCodeOfBytes(depth);
    if (code < 0) {
        env::Trace::traceDebugFormat("%s: Invalid StripeSize ", "IntegratedStorageConfigurationServiceProvider::getStripeSize");
        return 7;
    }
    return static_cast<std::uint32_t>(code);
}

int IntegratedStorageConfigurationServiceProvider::verifyInputParamsForCreateOrModifyPool(
    const cim::adap::CimPropertyMap& in, std::string& poolName, std::vector<vxk::dtype::PhysicalDrive*>& drives,
    std::vector<std::string>& extentPaths, cim::adap::CimObjectPath& goalPath) {
    env::FunctionLogger fl(std::string(IR_POOL_STEP) + "verifyInputParamsForCreateOrModifyPool");
    const char* const name = fl.name();
    return converted(name, IR_POOL_CHECKS, [&]() -> int {
        // 1. The name, unique over the pools of every controller whatever its letter case.
        auto const element = in.find(ELEMENTNAME);
        if (element != in.end()) {
            poolName = element->second.isNul() ? std::string() : element->second.getValue();
            std::string const lower = cim::adap::toLowerAscii(poolName);
            fwk::rep::RepositoryReadLock hold;
            dl::ObjectList pools =
                dl::ownedList(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(vxk::dtype::Pool)));
            for (fwk::dtype::RepositoryObject* pool : *pools) {
                QVK_VERIFY(dynamic_cast<vxk::dtype::Pool*>(pool) != nullptr, name, "Pool Object is NULL");
                if (cim::adap::toLowerAscii(poolTextOr(*pool, vxk::dtype::Pool::KEY_POOL_NAME, std::string())) == lower) {
                    env::Trace::traceDebugFormat("%s -  Pool Name already exist", name);
                    return 5;
                }
            }
        }
        // 2. A pool to modify is not offered.
        if (poolArgPresent(in, POOL)) {
            env::Trace::traceDebugFormat("%s -  Pool Parameter for this method is not supported", name);
            return 5;
        }
        // 3. The smallest capacity asked for.
        long long const requested =
            poolArgPresent(in, SIZE) ? env::System::stringToLongLong(in.at(SIZE).getValue().c_str()) : 0;
        // 4. The goal: a generated or predefined setting that names a stored object.
        if (poolArgPresent(in, GOAL)) {
            goalPath = cim::adap::CimObjectPath(in.at(GOAL).getValue());
            std::string const className = cim::adap::toLowerAscii(goalPath.getClassName());
            env::Trace::traceDebugFormat("%s: Classname for Goal: %s", name, className.c_str());
            if (className != poolLowerClassWord("GeneratedStorageSetting") &&
                className != poolLowerClassWord("PottedStorageSetting")) {
                env::Trace::traceDebugFormat("%s: invalid Parameter Goal ", name);
                return 5;
            }
            if (mappedBy(goalPath, name, "Provider not found ").empty()) {
                env::Trace::traceDebugFormat("%s: No mapped repository object found for input parameter GOAL ", name);
                return 5;
            }
        }
        // 5. At most one input pool, the controller's integrated parent pool.
        if (poolArgPresent(in, INPOOLS)) {
            std::vector<std::string> const inPools = in.at(INPOOLS).getValueCollection();
            if (inPools.size() > 1) {
                env::Trace::traceErrorFormat("%s: invalid input parameter \"InPools\".", name);
                return 5;
            }
            if (inPools.size() == 1) {
                cim::adap::CimObjectPath const parent(inPools.front());
                if (cim::adap::toLowerAscii(parent.getClassName()) != poolLowerClassWord("IntegratedParentStoragePool")) {
                    env::Trace::traceErrorFormat("%s -   Invalid input parameter \" InPool\".", name);
                    return 5;
                }
                if (mappedBy(parent, name, "Provider not found ").empty()) {
                    env::Trace::traceErrorFormat("%s: invalid input parameter \"InPools\".", name);
                    return 5;
                }
            }
        }
        // 6. The drives.
        if (poolArgPresent(in, INEXTENTS))
            extentPaths = in.at(INEXTENTS).getValueCollection();
        if (extentPaths.empty()) {
            env::Trace::traceDebugFormat("%s -  Parameter \"InExtents\" is not found", name);
            return 5;
        }
        // 7. Each drive unconfigured good, without the operating system, all of one block size.
        long long capacity = 0;
        std::string agreed;
        std::uint32_t blockSize = 512;
        for (std::string const& text : extentPaths) {
            cim::adap::CimObjectPath const extent(text);
            if (cim::adap::toLowerAscii(extent.getClassName()) != poolLowerClassWord("DiskExtent")) {
                env::Trace::traceDebugFormat("%s -  Invalid Input Paramer \" InExtents\" ", name);
                return 5;
            }
            auto const found = mappedBy(extent, name, "InstanceProvider is null");
            fwk::rep::RepositoryReadLock hold;
            if (found.empty()) {
                env::Trace::traceErrorFormat("%s -  No mapped repository object found for ObjectPath: %s", name,
                                             extent.toStr(false).c_str());
                return 5;
            }
            auto* drive = dynamic_cast<vxk::dtype::PhysicalDrive*>(found.front());
            QVK_VERIFY(drive != nullptr, name, "dynamic cast on PhysicalDrive object failed");
            if (drive->getValueAttributeInt(dl::pdattr::FW_STATE) != 0 ||
                drive->getValueAttributeInt(dl::pdattr::STATE_DDF_IS_FOREIGN) != 0) {
                env::Trace::traceErrorFormat("%s -  Drive is not in UnconfiguredGood state, ObjectPath: %s", name,
                                             extent.toStr(false).c_str());
                return 5;
            }
            if (drive->getValueAttributeInt(dl::pdattr::BOOT_FLAG) == 1) {
                env::Trace::traceErrorFormat("%s -  Drive is having OS, ObjectPath: %s", name,
                                             extent.toStr(false).c_str());
                return 5;
            }
            blockSize = dl::blockSizeOf(drive->getValueAttributeStr(dl::pdattr::USER_DATA_BLOCK_SIZE));
            BLOCK_SIZE = blockSize;
            std::string const blockText = std::to_string(blockSize);
            if (agreed.empty()) {
                agreed = blockText;
            } else if (agreed != blockText) {
                env::Trace::traceErrorFormat("%s -  Cannot Create a pool with PD's of Different BlockSizes", name);
                return 5;
            }
            drives.push_back(drive);
            capacity += drive->getValueAttributeInt(dl::pdattr::COERCED_SIZE);
        }
        // A pool is recorded without a card command, so a drive of a pool without volumes is
        // still unconfigured: only the stored pools tell that it is taken. A drive cannot be in two
        // places of one pool either.
        {
            fwk::rep::RepositoryReadLock hold;
            for (std::size_t i = 0; i < drives.size(); ++i)
                if (vxk::dtype::Pool::getPoolForDrive(drives[i]->getValueAttributeStr(dl::pdattr::DRIVE_DESCRIPTOR),
                                                      drives[i]->getTopLevelSystem()) != nullptr) {
                    env::Trace::traceErrorFormat("%s -  InExtents names a drive a pool already holds: %s", name,
                                                 cim::adap::CimObjectPath(extentPaths[i]).toStr(false).c_str());
                    return 5;
                }
        }
        if (holdsRepeated(std::vector<fwk::dtype::RepositoryObject*>(drives.begin(), drives.end()))) {
            env::Trace::traceErrorFormat("%s -  InExtents names one drive twice", name);
            return 5;
        }
        // 8. Capacity.
        if (requested > capacity * static_cast<long long>(blockSize)) {
            env::Trace::traceDebugFormat("%s -  Size not supprted ", name);
            return 4097;
        }
        return 0;
    });
}

void IntegratedStorageConfigurationServiceProvider::getDriveObjectFromPath(vxk::dtype::PhysicalDrive*& drive,
                                                                           const cim::adap::CimObjectPath& path) {
    env::FunctionLogger fl(std::string(IR_POOL_STEP) + "getDriveObjectFromPath");
    drive = nullptr;
    if (path.isEmpty())
        return;
    converted(fl.name(), PATH_RESOLVED, [&]() {
        env::Trace::traceDebugFormat("%s: Got class name...%s", fl.name(), path.getClassName().c_str());
        auto const found = mappedBy(path, fl.name(), "InstanceProvider is null");
        if (found.empty()) {
            env::Trace::traceErrorFormat("%s -  No mapped repository object found for ObjectPath: %s", fl.name(),
                                         path.toStr(false).c_str());
            return;
        }
        drive = dynamic_cast<vxk::dtype::PhysicalDrive*>(found.front());
        QVK_VERIFY(drive != nullptr, fl.name(), "PhysicalDrive object is not found");
        env::Trace::traceDebugFormat("%s -  Got PhysicalDrive object", fl.name());
    });
}

int IntegratedStorageConfigurationServiceProvider::verifySettingForPItypeSupport(
    const Target& target, const cim::adap::CimPropertyMap& in, const std::vector<std::string>& extentPaths) {
    env::FunctionLogger fl(std::string(IR_POOL_STEP) + "verifySettingForPItypeSupport");
    const char* const name = fl.name();
    return converted(name, CAUGHT_TEXT_RAISED, [&]() -> int {
        QVK_VERIFY(target.controller != nullptr, name, "dynamic cast on Controller object is failed");
        QVK_VERIFY(target.system != nullptr, name, "tls is null");
        // 2-3. What the controller supports: protection information from the IR2 family on.
        auto properties = std::make_unique<_QV_CTRL_PROP>();
        auto info = std::make_unique<_QV_CTRL_INFO>();
        std::memset(properties.get(), 0, sizeof(_QV_CTRL_PROP));
        std::memset(info.get(), 0, sizeof(_QV_CTRL_INFO));
        bool supported = target.system->getQVCtrlPropAndInfo(*properties, *info) == 0 &&
                         (info->adapterOperations5 & 0x01) != 0;
        env::Trace::traceDebugFormat("%s: PI_Is_Supported_by_ctrl %d ", name, supported ? 1 : 0);
        if (supported && !target.withPI) {
            supported = false;
            env::Trace::traceDebugFormat("%s: PI is supported from IR2 onwards,setting PI_Is_Supported_by_ctrl to %d ",
                                         name, 0);
        }
        bool const enabled = (properties->propFlags3 & 0x01) != 0;
        // 4. The goal's type: a generated setting's own (none stored reads as 0), else 0.
        long long goalType = -1;
        if (poolArgPresent(in, GOAL)) {
            goalType = 0;
            cim::adap::CimObjectPath const goal(in.at(GOAL).getValue());
            std::string const className = cim::adap::toLowerAscii(goal.getClassName());
            env::Trace::traceDebugFormat("%s: Classname for storage setting: %s", name, className.c_str());
            if (className == poolLowerClassWord("GeneratedStorageSetting")) {
                auto const found = mappedBy(goal, name, "Provider not found ");
                fwk::rep::RepositoryReadLock hold;
                if (found.empty()) {
                    env::Trace::traceDebugFormat(
                        "%s: No mapped repository object found \t                        for input parameter GOAL ",
                        name);
                    return 5;
                }
                auto* setting = dynamic_cast<vxk::dtype::GeneratedStorageSetting*>(found.front());
                if (setting == nullptr) {
                    env::Trace::traceDebugFormat("%s -  GeneratedStorageSetting repository object not found for the Goal",
                                                 name);
                    return 5;
                }
                goalType = env::System::stringToInt(poolTextOr(*setting, 30, "0").c_str());
                env::Trace::traceDebugFormat("%s - PIType is %d in Goal parameter", name, static_cast<int>(goalType));
            }
        }
        // 5-6.
        if (goalType == -1) {
            env::Trace::traceDebugFormat("%s - Inparameter does not have goal or pool", name);
            return 5;
        }
        if (goalType == 0) {
            env::Trace::traceDebugFormat("%s -Non PI type pool", name);
            return 0;
        }
        // 7. The drives, up to the first that cannot carry the goal's type.
        bool notEligible = false;
        bool differs = false;
        long long driveType = 0;
        for (std::string const& text : extentPaths) {
            cim::adap::CimObjectPath const extent(text);
            if (cim::adap::toLowerAscii(extent.getClassName()) != poolLowerClassWord("DiskExtent")) {
                env::Trace::traceDebugFormat("%s -  Invalid Input Paramer \" InExtents\" ", name);
                return 5;
            }
            vxk::dtype::PhysicalDrive* drive = nullptr;
            getDriveObjectFromPath(drive, extent);
            if (drive == nullptr) {
                env::Trace::traceDebugFormat("%s -\tPhysicalDrive object not found for the InputExtent: %s", name,
                                             extent.toStr(false).c_str());
                return 5;
            }
            fwk::rep::RepositoryReadLock hold;
            std::string const eligible = drive->getValueAttributeStr(dl::pdattr::PI_ELIGIBLE);
            env::Trace::traceDebugFormat("%s - pdPIValueStr %s", name, eligible.c_str());
            if (eligible == "0") {
                notEligible = true;
                break;
            }
            driveType = drive->getValueAttributeInt(dl::pdattr::PI_TYPE);
            if (driveType != goalType) {
                differs = true;
                env::Trace::traceDebugFormat("%s - PIType mismatch!! PD PIType: %d, Goal PIType: %d", name,
                                             static_cast<int>(driveType), static_cast<int>(goalType));
                break;
            }
        }
        // 8. The verdict.
        if (!supported) {
            env::Trace::traceDebugFormat("%s - Ctrl does NOT support PI", name);
            env::Trace::traceDebugFormat("%s - Goal has PIType: %d !!", name, static_cast<int>(goalType));
            return 5;
        }
        env::Trace::traceDebugFormat("%s -Ctrl support PI", name);
        if (!enabled) {
            env::Trace::traceDebugFormat("%s - PI is disabled on the controller ", name);
            return 5;
        }
        if (goalType != 2) {
            env::Trace::traceDebugFormat("%s -PIType currently should be only 2 ", name);
            return 5;
        }
        if (notEligible) {
            env::Trace::traceDebugFormat("%s -PIType in Goal: %d and PD Not PIEligible", name, static_cast<int>(goalType));
            return 5;
        }
        if (differs) {
            env::Trace::traceDebugFormat("%s -PD and Goal PItype mismatch!! PIType in Goal: %d and PIType in PD: %d",
                                         name, static_cast<int>(goalType), static_cast<int>(driveType));
            return 5;
        }
        return 0;
    });
}

void IntegratedStorageConfigurationServiceProvider::getPITypeFromGeneratedSetting(const cim::adap::CimObjectPath& goalPath,
                                                                                  std::string& piType) {
    env::FunctionLogger fl(std::string(IR_POOL_STEP) + "getPITypeFromGeneratedSetting");
    piType = ZERO;
    env::Trace::traceDebugFormat("%s -  Parsing object path: %s ", fl.name(), goalPath.toStr(false).c_str());
    if (cim::adap::toLowerAscii(goalPath.getClassName()) != poolLowerClassWord("GeneratedStorageSetting"))
        return;
    cim::prov::InstanceProvider* settings =
        instanceProviderFor(getDispatcher(), goalPath.getClassName(), fl.name(), "InstanceProvider is null");
    std::unique_ptr<cim::adap::CimInstance> setting = settings->getInstance(goalPath);
    QVK_VERIFY(setting != nullptr, fl.name(), "Setting Instance Not Found");
    // A first-generation controller's setting has no type: it carries none.
    CimValue const type = setting->getProperty(PITYPE);
    if (!type.isNul())
        piType = type.getValue();
}

CimValue IntegratedStorageConfigurationServiceProvider::createOrModifyStoragePool(const Target& target,
                                                                                  const cim::adap::CimPropertyMap& in,
                                                                                  cim::adap::CimPropertyMap& out) {
    env::FunctionLogger fl(std::string(IR_POOL_STEP) + "createOrModifyStoragePool");
    const char* const name = fl.name();
    QVK_VERIFY(target.controller != nullptr, name, "dynamic cast on controller object is failed");
    env::Lock creation(&poolCreationMutex());
    // 2. The pool limit.
    std::size_t pools = 0;
    {
        fwk::rep::RepositoryReadLock hold;
        pools = dl::ownedList(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(target.system, typeid(vxk::dtype::Pool)))
                    ->size();
    }
    if (static_cast<long long>(pools) >= target.maxArrays) {
        env::Trace::traceDebugFormat("%s: cannot create pool Error: MAX number of Pools configured", name);
        return poolAnswer(RETURN_NOT_SUPPORTED);
    }
    // From the parameter checks on, a failure answers "4" under this step's name.
    return kit::runStep(name, IR_FAILURE_ANSWERS_4, [&]() -> CimValue {
        // 3-4.
        std::string poolName;
        std::vector<vxk::dtype::PhysicalDrive*> drives;
        std::vector<std::string> extents;
        cim::adap::CimObjectPath goal;
        int const checked = verifyInputParamsForCreateOrModifyPool(in, poolName, drives, extents, goal);
        if (checked != 0) {
            env::Trace::traceDebugFormat("%s -   Invalid Input parameters, exiting method", name);
            return poolAnswer(checked == 4097 ? RETURN_SIZE_NOT_SUPPORTED : RETURN_INVALID_PARAMETER);
        }
        if (verifySettingForPItypeSupport(target, in, extents) == 5) {
            env::Trace::traceDebugFormat("%s -   Invalid Input parameters, exiting method", name);
            return poolAnswer(RETURN_INVALID_PARAMETER);
        }
        // 5-6. The request's drives, each of this controller.
        vxk::dtype::InternalController::PoolDescriptor request{};
        request.poolName = poolName.empty() ? vxk::dtype::Pool::POOL_NAME_DEFAULT : poolName;
        request.spanDepth = 1;
        {
            fwk::rep::RepositoryReadLock hold;
            for (vxk::dtype::PhysicalDrive* drive : drives) {
                QVK_VERIFY(drive != nullptr, name, "dynamic cast failed on PhysicalDrive Object");
                if (drive->getTopLevelSystem() != target.controller->getTopLevelSystem()) {
                    env::Trace::traceDebugFormat("%s -   Drive is not on the same Controller", name);
                    return poolAnswer(RETURN_INVALID_PARAMETER);
                }
                request.drives.push_back(drive->getValueAttributeStr(dl::pdattr::DRIVE_DESCRIPTOR));
            }
        }
        // The input pool, when given, must be this controller's too.
        if (poolArgPresent(in, INPOOLS))
            for (std::string const& text : in.at(INPOOLS).getValueCollection()) {
                auto const parent = mappedBy(cim::adap::CimObjectPath(text), name, "Provider not found ");
                fwk::rep::RepositoryReadLock hold;
                if (!ofController(parent.empty() ? nullptr : parent.front()->getTopLevelSystem(),
                                  target.controller->getTopLevelSystem(), name, "InPools", text))
                    return poolAnswer(RETURN_INVALID_PARAMETER);
            }
        // 7-8. RAID level and stripe from the goal.
        std::uint32_t stripeDepth = DEFAULT_STRIPE_DEPTH;
        env::Trace::traceDebugFormat("%s -  Getting the RAID Level from SettingsObject: %s", name,
                                     goal.toStr(false).c_str());
        cim::prov::InstanceProvider* settings =
            instanceProviderFor(getDispatcher(), goal.getClassName(), name, "Instance Provider is null");
        std::unique_ptr<cim::adap::CimInstance> setting = settings->getInstance(goal);
        QVK_VERIFY(setting != nullptr, name, "Cim Instance for Storage Setting is null");
        stripeDepth = env::System::stringToUnsignedInt(poolPropertyText(*setting, "UserDataStripeDepth").c_str());
        std::uint32_t const stripeLength =
            env::System::stringToUnsignedInt(poolPropertyText(*setting, EXTENTSTRIPELENGTH.c_str()).c_str());
        std::size_t const driveCount = request.drives.size();
        env::Trace::traceDebugFormat("%s -   InExtentCount = %d, extentStripeLength = %d", name,
                                     static_cast<int>(driveCount), static_cast<int>(stripeLength));
        std::string const package = poolPropertyText(*setting, PACKAGEREDUNDANCYGOAL.c_str());
        std::string const data = poolPropertyText(*setting, DATAREDUNDANCYGOAL.c_str());
        setting.reset();
        if (package == ZERO && data == ONE) {
            request.raidLevel = vxk::dtype::InternalController::RAID_0;
        } else if (package == ONE && data == TWO && stripeLength == 2) {
            request.raidLevel = vxk::dtype::InternalController::RAID_1;
        } else if (package == ONE && data == ONE && stripeLength == 2) {
            request.raidLevel = vxk::dtype::InternalController::RAID_R1EC;
        } else if (package == ONE && data == TWO && stripeLength > 2) {
            request.raidLevel = target.libtype == LIBTYPE_IR2 ? vxk::dtype::InternalController::RAID_1
                                                              : vxk::dtype::InternalController::RAID_1E;
        } else {
            env::Trace::traceDebugFormat("%s -   can not determine RAID level, mallformed Settings", name);
            return poolAnswer(RETURN_INVALID_PARAMETER);
        }
        // A stripe length of 0 divides nothing: the goal is refused like the other malformed ones.
        if (stripeLength == 0 || driveCount % stripeLength != 0) {
            env::Trace::traceErrorFormat("%s -  Insufficient Drives for given ExtentStripeLength: %d", name,
                                         static_cast<int>(stripeLength));
            return poolAnswer(RETURN_INVALID_PARAMETER);
        }
        // 9-11.
        request.stripeSize = getStripeSize(stripeDepth);
        QVK_VERIFY(target.system != nullptr, name, "dynamic cast on InternalController failed");
        std::string piType;
        getPITypeFromGeneratedSetting(goal, piType);
        request.piType = env::System::stringToUnsignedInt(piType.c_str());
        env::Trace::traceDebugFormat("%s: PItype: %d passed to createStoragePool", name,
                                     static_cast<int>(request.piType));
        // 12.
        std::string poolId;
        std::uint32_t const status = target.system->createStoragePool(request, poolId);
        if (status != 0) {
            env::Trace::traceErrorFormat("%s - CreatePool failed... Eror Code: %u", name, status);
            return poolAnswer(RETURN_FAILED);
        }
        env::Trace::traceDebugFormat("%s: Create pool returned with success, PoolID: %s", name, poolId.c_str());
        // 13-15. The new pool's path and size.
        std::string poolPath;
        {
            fwk::rep::RepositoryReadLock hold;
            dl::ObjectList created =
                dl::objectsWithText(nullptr, poolId, vxk::dtype::Pool::KEY_POOL_OID, typeid(vxk::dtype::Pool));
            if (created->empty()) {
                env::Trace::traceErrorFormat("%s -  Pool List is empty", name);
                return poolAnswer(RETURN_FAILED);
            }
            poolPath = pathTextOf("StoragePool", created->front(), name);
        }
        cim::prov::InstanceProvider* poolProvider =
            instanceProviderFor(getDispatcher(), env::VENDOR_STRING + "_StoragePool", name, "InstanceProvider is null");
        std::unique_ptr<cim::adap::CimInstance> instance =
            poolProvider->getInstance(cim::adap::CimObjectPath(poolPath));
        QVK_VERIFY(instance != nullptr, name, "Pool object not found");
        out.emplace(SIZE, CimValue(poolPropertyText(*instance, "TotalManagedSpace"), cim::adap::UINT64));
        out.emplace(POOL, CimValue(poolPath, cim::adap::REF));
        return poolAnswer(RETURN_JOB_COMPLETED_WITH_NO_ERROR);
    });
}

} // namespace cim::prov::smi13::dod::blockservices
