// Volumes of the storage configuration service: CreateOrModifyElementFromStoragePool (creation in
// a pool, rename and growth of a volume), CreateOrModifyElementFromElements (creation in a free
// extent), their request readers, the goal check against the pool's capabilities, the volume
// placement on the controller and the references the answers carry.
//
// No read hold is kept across a controller operation (createVolume, modifyVolumeName,
// startVolumeExpansion, the controller information read) nor across another provider's
// getInstance: what a step needs is copied under a short hold, and after a command the objects
// are found again by OID or target id.

#include "cim/prov/smi13/dod/blockservices/StorageConfigurationServiceProvider.h"

#include "cim/adap/CimException.h"
#include "cim/adap/CimText.h"
#include "cim/prov/InstanceProvider.h"
#include "cim/prov/ProviderFacade.h"
#include "cim/prov/smi13/DodConstant.h"
#include "cim/prov/smi13/ReturnCodes.h"
#include "cim/prov/smi13/dod/blockservices/StorageConfigurationConversions.h"
#include "cim/prov/smi13/dod/blockservices/StorageConfigurationRules.h"
#include "cim/prov/smi13/dod/blockservices/StorageConfigurationSupport.h"
#include "cim/prov/smi13/dod/blockservices/VolumeSupport.h"
#include "cim/prov/smi13/dod/diskdrivelite/DriveSupport.h"
#include "env/CatchConvention.h"
#include "env/Constants.h"
#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/System.h"
#include "env/Trace.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/ValueAttribute.h"
#include "fwk/rep/Repository.h"
#include "vxk/dtype/Array.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/InternalControllerPoolSupport.h"
#include "vxk/dtype/JobComponents.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/dtype/Pool.h"
#include "vxk/dtype/VirtualDisk.h"

#include <memory>
#include <typeinfo>
#include <vector>

namespace cim::prov::smi13::dod::blockservices {

namespace dl = cim::prov::smi13::dod::diskdrivelite;
using cim::adap::CimException;
using cim::adap::CimObjectPath;
using cim::adap::CimValue;
using Service = StorageConfigurationServiceProvider;
using namespace cfgsupport;
using vxk::dtype::Pool;
using vxk::dtype::VirtualDisk;

namespace {

// clang-format off
// The readers: a CimException passes, the rest becomes code 1.
const Conversion& VOLUME_POOL_READER_TABLE = CIM_PASSES_ELSE_UNKNOWN;
const Conversion VOLUME_EXTENT_READER_TABLE{
    caughtCim(KEEP_CODE, nullptr),
    caughtQela(1, "Unknown Error"),
    caughtOther(1, "Unknown Error")};
// The goal check converts as the pool reader does.
const Conversion& VOLUME_GOAL_CHECK_TABLE = VOLUME_POOL_READER_TABLE;
// CreateOrModifyElementFromStoragePool: the reader's stretch, the stretch from the goal's stripe
// size to the recorded call, the rename and growth road, and what no stretch takes.
const Conversion VOLUME_FROM_POOL_READER{
    caughtCim(KEEP_CODE, nullptr),
    caughtQela(1, "Invalid input parameters"),
    PASSES};
const Conversion& VOLUME_FROM_POOL_CREATION = CIM_PASSES_ELSE_UNEXPECTED;
// This table wraps modifyVolume inside the outer VOLUME_FROM_POOL_REST stretch, so a failure on
// the rename or growth road meets these entries first, and the outer table sees what they let
// through.
const Conversion VOLUME_MODIFICATION{
    caughtCim(KEEP_CODE, nullptr),
    caughtQela(1, " caught QelaException "),
    caughtOther(1, "unexpected exception")};
// The outermost table of the method. It meets failures raised between the inner stretches, such as
// a goal without Encryption or a pool provider that cannot be had, besides whatever the inner
// tables pass on.
const Conversion VOLUME_FROM_POOL_REST = failedCall("CreateOrModifyElementFromStoragePool failed");
// CreateOrModifyElementFromElements: the reader and goal stretch, then the rest.
const Conversion& VOLUME_FROM_ELEMENTS_CHECKS = CODES_KEPT;
const Conversion& VOLUME_FROM_ELEMENTS_REST = CIM_PASSES_ELSE_UNEXPECTED;
// The controller calls of the placement.
const Conversion VOLUME_SIZES_CALL = failedCall("GetPossibleVolumeSizes failed");
const Conversion VOLUME_CREATE_CALL = failedCall("CreateVolume failed");
// clang-format on

constexpr unsigned int VOLUME_BEST_FIT = 0xFFFFFFFFu;
// 2 GiB in bytes (2 * 1024 * 1024 * 1024). It is compared with the size after rounding to the SSD
// unit, and the comparison is strict, so a cache volume of exactly this size is accepted.
constexpr long long VOLUME_SSD_CACHE_MINIMUM = 2147483648LL;
// Bit 4 of byte 1457 of the controller information: the SSD cache; bit 6 of byte 1958: ordinary
// volumes on a cache pool.
constexpr std::size_t VOLUME_SSD_CACHE_BYTE = 1457;
constexpr unsigned VOLUME_SSD_CACHE_BIT = 0x10;
constexpr std::size_t VOLUME_ON_CACHE_POOL_BYTE = 1958;
constexpr unsigned VOLUME_ON_CACHE_POOL_BIT = 0x40;

// The RETURN_ constants are texts; the type given here makes the client read the text as a 32-bit
// number.
CimValue volumeAnswer(const std::string& code) { return CimValue(code, cim::adap::UINT32); }

// The line is a parameter so that the exception points at the call and not at this helper, while
// the file name can be taken here because the callers live in the same file. Being noreturn, it
// lets value-returning callers end a branch with it without a return after it.
[[noreturn]] void volumeFail(const char* context, const char* message, int line) {
    throw CimException(context, cim::adap::CIM_STATUS_FAILED, message, line, __FILE__);
}

// The setting instance a goal names, or null when its class has no instance provider or the
// provider has no such instance. No read hold may be held.
std::unique_ptr<cim::adap::CimInstance> volumeSettingOf(cim::prov::ProviderFacade* facade, const CimObjectPath& goal) {
    // The provider is looked up by class name alone, with no keys. The cast of a null pointer is
    // null too, so "no provider" and "a provider that serves no instances" end in the same test.
    auto* settings = dynamic_cast<cim::prov::InstanceProvider*>(facade->getProvider(CimObjectPath("", "", goal.getClassName(), {})));
    if (settings == nullptr)
        return nullptr;
    // Only a CimException is turned into null; other exceptions go on to the caller's conversion
    // table. Callers therefore have to test the result, and they answer a null with
    // RETURN_INVALID_PARAMETER. The instance belongs to the caller.
    try {
        return settings->getInstance(goal);
    } catch (const CimException&) {
        return nullptr;
    }
}

// A goal property that must be present: its number, or a CimException "Invalid Setting Object "
// (the predefined RAID 5, 6 and 10 settings carry no cache usages).
long long volumeRequiredNumber(const cim::adap::CimInstance& setting, const std::string& name, const char* context) {
    // Only a NUL property counts as missing here, unlike in getValueFromPropertyMap, where an
    // empty text does as well.
    CimValue const value = setting.getProperty(name);
    if (value.isNul()) {
        env::Trace::traceDebugFormat("%s: property %s not found in Setting Object ", context, name.c_str());
        volumeFail(context, "Invalid Setting Object ", __LINE__);
    }
    return env::System::stringToLongLong(value.getValue());
}

// The goal's three cache usages mapped into `cache`: 0 when accepted, else 5 after the refusal's
// trace. A missing usage raises "Invalid Setting Object ".
unsigned volumeCacheOfSetting(const cim::adap::CimInstance& setting, CacheSettings& cache, const char* context) {
    // All three usages are read before one is judged. A goal that lacks WriteCacheUsage thus
    // raises the exception even when its CacheUsage alone would have led to a 5.
    long long const usage = volumeRequiredNumber(setting, CACHEUSAGE, context);
    long long const read = volumeRequiredNumber(setting, READCACHEUSAGE, context);
    long long const write = volumeRequiredNumber(setting, WRITECACHEUSAGE, context);
    // The switch has no default: USAGE breaks out to the trace and return below it, and an
    // enumerator added later would land there as well and be reported as a bad CacheUsage. Keep
    // the cases in step with CacheRefusal.
    switch (cacheOfGoal(usage, read, write, cache)) {
    case CacheRefusal::NONE:
        return 0;
    case CacheRefusal::READ:
        env::Trace::traceDebugFormat("%s: Invalid property ReadCacheUsage for Setting Object.", context);
        return 5;
    case CacheRefusal::WRITE:
        env::Trace::traceDebugFormat("%s: Invalid property WriteCacheUsage Setting Object.", context);
        return 5;
    case CacheRefusal::USAGE:
        break;
    }
    env::Trace::traceDebugFormat("%s: Invalid property CacheUsage for Setting Object.", context);
    return 5;
}

// The OID text of the pool a free extent's DeviceID names ("<system>_<pool OID>_<index>"); empty
// for a malformed one.
std::string volumePoolOfExtent(const std::string& deviceId) {
    // Taking the first and the last underscore leaves any underscore within the pool OID alone,
    // while the system part must hold none. For "SYS_12_3" first is 3 and last is 6, so the result
    // is the two characters from position 4, "12". With one underscore both positions are equal,
    // and with none both are npos; either way the text is malformed. "SYS__3" also yields an empty
    // text, which callers treat alike.
    std::size_t const first = deviceId.find('_');
    std::size_t const last = deviceId.rfind('_');
    if (first == std::string::npos || first == last)
        return std::string();
    return deviceId.substr(first + 1, last - first - 1);
}

// The number of elements of a collection attribute; -1 when the object has none.
long long volumeCountOf(fwk::dtype::RepositoryObject* object, int key) {
    // The -1 keeps "no such attribute" apart from "an empty collection", because some callers
    // raise on the first and accept a count of 0. The object must stay valid during the call, so
    // the caller holds the read lock.
    fwk::dtype::CollectionAttribute* collection = object->getCollectionAttribute(key);
    return collection == nullptr ? -1 : collection->numElements();
}

} // namespace

// ---- what the card deleted, before a creation's checks ----

void Service::takeInBeforeCreation(const cim::adap::CimPropertyMap& inArgs) {
    // Nothing is reported back from here. A reference that is missing, of the wrong class or
    // unknown leaves the controller null and the step does nothing; the request readers, which run
    // next and parse the same parameters again, are the ones that refuse it.
    env::FunctionLogger fl("StorageConfigurationServiceProvider::takeInBeforeCreation");
    env::catchAndTrace(fl.name(), [&]() {
        vxk::dtype::InternalController* controller = nullptr;
        {
            // The hold ends with this block and only the controller pointer leaves it, since the
            // call that takes in the vanished volumes must run without a read hold.
            fwk::rep::RepositoryReadLock hold;
            Pool* pool = nullptr;
            // InPool wins over InElements: once it is given, the extents are not looked at, even
            // if the path turns out to be of another class.
            if (const CimValue* inPool = poolGiven(inArgs, INPOOL)) {
                CimObjectPath const path(inPool->getValue());
                if (poolIsClass(path, "_StoragePool"))
                    getPoolObjectFromPath(pool, path);
            } else if (const CimValue* elements = poolGiven(inArgs, INELEMENTS)) {
                // The first extent whose pool is found decides, and the loop stops there. Elements
                // of another class are passed over here, whereas the reader of the extents refuses
                // the request for them.
                for (std::string const& text : elements->getValueCollection()) {
                    CimObjectPath const path(text);
                    if (!poolIsClass(path, "_FreeExtent"))
                        continue;
                    dl::ObjectList const pools = dl::objectsWithText(nullptr, volumePoolOfExtent(path.getKey(DEVICEID).getValue()),
                                                                     Pool::KEY_POOL_OID, typeid(Pool));
                    if (!pools->empty()) {
                        pool = dynamic_cast<Pool*>(pools->front());
                        break;
                    }
                }
            }
            // Without a pool the controller stays null, and so it does when the pool's top level
            // system is no InternalController; both cases skip the step below.
            if (pool != nullptr)
                controller = dynamic_cast<vxk::dtype::InternalController*>(pool->getTopLevelSystem());
        }
        if (controller != nullptr)
            controller->takeInVolumesGoneFromCard();
    });
}

// ---- CreateOrModifyElementFromStoragePool ----

CimValue Service::createOrModifyElementFromStoragePool(Call& call) {
    // The request goes through the reader, then the goal's basic checks, and then splits: with
    // TheElement it goes to modifyVolume, without it a new volume is sized, checked against the
    // pool and handed to createVolume. Refusals are returned as answer codes, failures travel as
    // exceptions through the nested conversion tables. The pool stays null on the modification
    // road, so nothing before the split may use it.
    const char* const step = call.name;
    return converted(step, VOLUME_FROM_POOL_REST, [&]() -> CimValue {
        // A creation's checks read the pool as the card holds it; a rename or growth names its
        // volume (TheElement) and takes nothing in.
        if (poolGiven(call.inArgs, THEELEMENT) == nullptr)
            takeInBeforeCreation(call.inArgs);
        std::string name;
        Pool* pool = nullptr;
        CimObjectPath goal;
        CimObjectPath element;
        long long size = 0;
        int elementType = 0;
        env::Trace::traceDebugFormat("%s - Gathering input params", step);
        std::uint32_t const checks = converted(step, VOLUME_FROM_POOL_READER, [&]() {
            return verifyInputParamsForCreateOrModifyElementFromPool(call.inArgs, name, pool, goal, element, size,
                                                                     elementType);
        });
        // Any code of the reader other than 0 becomes the one invalid parameter answer, so the
        // difference between its codes is not visible to the client.
        if (checks != 0) {
            env::Trace::traceDebugFormat("%s -   Error while parsing input parameters, exiting", step);
            return volumeAnswer(RETURN_INVALID_PARAMETER);
        }
        // This catches a creation without a usable Size. A modification cannot get here with one,
        // as the reader has already refused TheElement together with a size of 0 or less.
        if (size <= 0 && element.isEmpty()) {
            env::Trace::traceDebugFormat("%s -   no size was provided by the client", step);
            return volumeAnswer(RETURN_INVALID_PARAMETER);
        }
        // Without a goal the settings keep the values CacheSettings starts with and go to
        // createVolume like that. On the growth road the goal's cache usages are checked but not
        // passed on: modifyVolume takes no cache settings.
        CacheSettings cache;
        if (!goal.isEmpty()) {
            // The instance lives only for this block. The creation below asks for the setting
            // again when it needs the stripe depth, the encryption and the PI type.
            std::unique_ptr<cim::adap::CimInstance> setting = volumeSettingOf(getDispatcher(), goal);
            if (setting == nullptr) {
                env::Trace::traceDebugFormat("%s: Setting Object Not Found ", step);
                return volumeAnswer(RETURN_INVALID_PARAMETER);
            }
            // The encryption is only required here; the creation compares it with the pool's.
            if (setting->getProperty(ENCRYPTION).isNul()) {
                env::Trace::traceDebugFormat("%s: property Encryption not found in Setting Object ", step);
                volumeFail(step, "Invalid Setting Object ", __LINE__);
            }
            if (volumeCacheOfSetting(*setting, cache, step) != 0)
                return volumeAnswer(RETURN_INVALID_PARAMETER);
        }
        // The split must come before the creation part, which dereferences the pool: the reader
        // looks up InPool only when TheElement is absent.
        if (!element.isEmpty()) {
            env::Trace::traceDebugFormat("%s -   Volume Modification", step);
            return converted(step, VOLUME_MODIFICATION,
                             [&]() { return modifyVolume(call, element, goal, name, size, elementType); });
        }

        env::Trace::traceDebugFormat("%s - VOLUME CREATION ", step);
        vxk::dtype::InternalController* controller = nullptr;
        long long poolOnSsd = 0;
        long long poolEncryption = 0;
        std::string poolPiType;
        {
            // The attributes needed later are copied in one hold, so that they belong to the same
            // state of the pool. After the block the code works on the copies while it calls
            // providers and the controller.
            fwk::rep::RepositoryReadLock hold;
            controller = dynamic_cast<vxk::dtype::InternalController*>(pool->getTopLevelSystem());
            QVK_VERIFY(controller != nullptr, step, "topLevelSystem is NULL");
            env::Trace::traceDebugFormat("%s -   got the top level system object", step);
            poolOnSsd = pool->getValueAttributeInt(Pool::KEY_POOL_ON_SSD);
            poolEncryption = pool->getValueAttributeInt(Pool::KEY_ENCRYPTION);
            poolPiType = pool->getValueAttributeStr(Pool::KEY_PI_TYPE);
        }
        QVK_VERIFY(controller != nullptr, step, "Pool and volume manager not initialized");

        env::Trace::traceDebugFormat("%s: Validating InPool. ", step);
        auto const inPool = call.inArgs.find(INPOOL);
        CimObjectPath const poolPath =
            inPool == call.inArgs.end() || inPool->second.isNul() ? CimObjectPath() : CimObjectPath(inPool->second.getValue());
        if (poolPath.isEmpty()) {
            env::Trace::traceDebugFormat("%s: Parameter InPool is empty", step);
            return volumeAnswer(RETURN_FAILED);
        }
        env::Trace::traceDebugFormat("%s: InPool: %s, ", step, poolPath.toStr(false).c_str());
        if (!poolIsClass(poolPath, "_StoragePool")) {
            env::Trace::traceErrorFormat("%s -   Invalid input parameter \" Pool\".", step);
            return volumeAnswer(RETURN_FAILED);
        }
        // The pool's own controller makes the volume, whichever service was asked.
        long long total = 0;
        long long remaining = 0;
        {
            // The byte counts come from the pool's CIM instance, and thus agree with what a client
            // reads as TotalManagedSpace and RemainingManagedSpace. The provider's getInstance is
            // the reason why no read hold is open here.
            auto* pools = dynamic_cast<cim::prov::InstanceProvider*>(
                getDispatcher()->getProvider(CimObjectPath("", "", poolVendorClass("_StoragePool"), {})));
            QVK_VERIFY(pools != nullptr, step, "dynamic_cast on InstanceProvider failed");
            std::unique_ptr<cim::adap::CimInstance> instance = pools->getInstance(poolPath);
            QVK_VERIFY(instance != nullptr, step, "Pool Instance not found");
            total = env::System::stringToLongLong(poolPropertyText(*instance, TOTALMANAGEDSPACE));
            remaining = env::System::stringToLongLong(poolPropertyText(*instance, REMAININGMANAGEDSPACE));
        }

        auto properties = std::make_unique<_QV_CTRL_PROP>();
        auto info = std::make_unique<_QV_CTRL_INFO>();
        std::uint32_t const read = controller->getQVCtrlPropAndInfo(*properties, *info);
        if (read != 0) {
            env::Trace::traceErrorFormat("%s - getQVCtrlPropAndInfo failed. rtnCode = %x", step, read);
            return volumeAnswer(RETURN_FAILED);
        }
        // The two features are read by byte offset instead of by field, so the offsets are tied to
        // the layout of _QV_CTRL_INFO. Reading an object through unsigned char is allowed by the
        // language's aliasing rules; a wider type would not be.
        auto const* infoBytes = reinterpret_cast<const unsigned char*>(info.get());
        bool const ssdCache = (infoBytes[VOLUME_SSD_CACHE_BYTE] & VOLUME_SSD_CACHE_BIT) != 0;
        bool const volumesOnCachePool = (infoBytes[VOLUME_ON_CACHE_POOL_BYTE] & VOLUME_ON_CACHE_POOL_BIT) != 0;

        // The rounding has to come before the comparisons with the remaining space, the total and
        // the cache minimum, because they must judge the size that is sent. It applies to any
        // non-zero SSD value of the pool, while a cache volume further down requires the value 1.
        if (poolOnSsd != 0 && ssdCache) {
            size = roundedToSsdUnit(size);
            // A request below one unit would ask the controller for an empty volume.
            if (size <= 0) {
                env::Trace::traceDebugFormat("%s -   no size was provided by the client", step);
                return volumeAnswer(RETURN_INVALID_PARAMETER);
            }
        }
        // Both sides are bytes. A request for exactly the remaining space passes; one byte more is
        // refused before anything is sent to the controller.
        if (size > remaining) {
            env::Trace::traceErrorFormat("%s - Requested volume size: %lld exceeds available pool size %lld, exiting", step,
                                         size, remaining);
            return volumeAnswer(RETURN_INVALID_PARAMETER);
        }
        if (size == total)
            env::Trace::traceDebugFormat("%s - Requested volume occupies entire storage pool", step);
        env::Trace::traceDebugFormat("%s - Volume creation requested with desiredSizeInBytes: %lld & poolSizeInBytes: %lld",
                                     step, size, total);
        // On a pool whose SSD value is 1, the element type decides the kind: ELEMENTTYPE_VOLUME
        // gives a cache volume, ELEMENTTYPE_EXTERNALVOLUME an ordinary one. The ordinary one needs
        // the controller's feature bit and is otherwise answered with RETURN_FAILED. On other
        // pools both types lead to an ordinary volume.
        bool const cacheVolume = poolOnSsd == 1 && elementType == ELEMENTTYPE_VOLUME;
        if (poolOnSsd == 1 && elementType == ELEMENTTYPE_EXTERNALVOLUME && !volumesOnCachePool) {
            env::Trace::traceErrorFormat("%s - You are trying to create regualar VD on cacherail pool", step);
            return volumeAnswer(RETURN_FAILED);
        }
        env::Trace::traceDebugFormat("%s - Creating %s Volume", step, cacheVolume ? "CacheRail" : "External");
        // The minimum counts only for a cache volume on a controller that reports the SSD cache.
        // An ordinary volume on the same pool may be smaller.
        if (cacheVolume && ssdCache && size < VOLUME_SSD_CACHE_MINIMUM) {
            env::Trace::traceErrorFormat("%s - Invalid volume size. Minimum Cacherail size should be %lld", step,
                                         VOLUME_SSD_CACHE_MINIMUM);
            return volumeAnswer(RETURN_INVALID_PARAMETER);
        }

        return converted(step, VOLUME_FROM_POOL_CREATION, [&]() -> CimValue {
            // Zero stands for "no stripe asked for" and makes createVolume use the pool's stripe
            // size. It stays zero without a goal, and also when the goal has no
            // UserDataStripeDepth, which is traced but not refused.
            long long stripeSize = 0;
            if (goal.isEmpty()) {
                env::Trace::traceDebugFormat("%s: Setting not found use userstripedepth from pool", step);
            } else {
                // The setting was found once already, but no hold is kept in between and it may be
                // gone by now, so the null test is needed again.
                std::unique_ptr<cim::adap::CimInstance> setting = volumeSettingOf(getDispatcher(), goal);
                if (setting == nullptr) {
                    env::Trace::traceDebugFormat("%s: Setting Object Not Found ", step);
                    return volumeAnswer(RETURN_INVALID_PARAMETER);
                }
                CimValue const depth = setting->getProperty(USERDATASTRIPEDEPTH);
                if (!depth.isNul())
                    stripeSize = env::System::stringToLongLong(depth.getValue());
                else
                    env::Trace::traceDebugFormat("%s: property userDataStripeDepth not found in Setting Object ", step);
                CimValue const encryption = setting->getProperty(ENCRYPTION);
                if (!encryption.isNul()) {
                    // The pool's state is worked out in the words of the goal. Encryption 1 or 2
                    // makes it SECURE, whatever was asked. Otherwise a goal of READY is met by
                    // READY, and any other goal is compared with NONE. So with a pool value of 0,
                    // READY and NONE pass and SECURE is refused; with a pool value of 1, only
                    // SECURE passes.
                    std::string const asked = encryption.getValue();
                    std::string const state = poolEncryption == 1 || poolEncryption == 2 ? SECURE
                                              : asked == READY                           ? READY
                                                                                         : NONE;
                    if (asked != state) {
                        env::Trace::traceDebugFormat("%s: encryption not match  ", step);
                        return volumeAnswer(RETURN_INVALID_PARAMETER);
                    }
                } else {
                    env::Trace::traceDebugFormat("%s: property Encryption not found in Setting Object ", step);
                }
                CimValue const piType = setting->getProperty(PITYPE);
                // This is a comparison and no choice: createVolume takes the PI type from the pool
                // in either case. A goal without one is therefore accepted, and one that differs
                // is refused rather than ignored.
                if (!piType.isNul()) {
                    if (piType.getValue() != poolPiType) {
                        env::Trace::traceDebugFormat("%s:PIType mismatch, PIType Setting: %s, PIType Pool: %s ", step,
                                                     piType.getValue().c_str(), poolPiType.c_str());
                        return volumeAnswer(RETURN_INVALID_PARAMETER);
                    }
                } else {
                    env::Trace::traceDebugFormat("%s: Using POOL PIType to create the volume", step);
                }
            }
            // The kind travels to the controller in the descriptor's typeOfVolume: 1 for a cache
            // volume, 0 for an ordinary one. Creation from extents passes a fixed 0.
            int const volumeType = cacheVolume ? 1 : 0;
            env::Trace::traceDebugFormat("%s isCacheRailVolume= %d", step, cacheVolume ? 1 : 0);
            env::Trace::traceDebugFormat("%s VolumeType= %d", step, volumeType);
            int targetId = -1;
            std::string jobId;
            // VOLUME_BEST_FIT leaves the choice of the free extent to createVolume, since the
            // client named a pool and no extent. Its refusal codes are not told apart here:
            // anything but 0 becomes RETURN_FAILED.
            if (createVolume(pool, size, targetId, name, cache, stripeSize, jobId, VOLUME_BEST_FIT, volumeType) != 0)
                return volumeAnswer(RETURN_FAILED);
            // A cache volume is answered as completed at once. It gets no Size, TheElement or Job
            // output and no method call is recorded for it, unlike the ordinary volume, whose
            // answer refers to its initialization job.
            if (cacheVolume)
                return volumeAnswer(RETURN_JOB_COMPLETED_WITH_NO_ERROR);
            answerVolume(call, targetId, jobId, controller,
                         elementType == ELEMENTTYPE_EXTERNALVOLUME ? ELEMENTTYPE_EXTERNALVOLUME : ELEMENTTYPE_VOLUME,
                         VolumeJob{"_LdInitializationJob", &typeid(vxk::dtype::LdInitializationJobComponent),
                                   "createormodifyelementfromstoragepool", "%s: Job ID: %s", nullptr});
            return volumeAnswer(RETURN_METHOD_PARAMETERS_CHECKED);
        });
    });
}

// Shared end of creation and growth: it looks up the volume and the job, fills Size, TheElement
// and Job, and records the call with the job. The outputs must all be in place before
// recordMethodCall, which is handed them. emplace leaves an existing entry as it is, so callers
// must not have filled these three keys before.
void Service::answerVolume(Call& call, int targetId, const std::string& jobId, fwk::dtype::TopLevelSystem* system,
                           int elementType, const VolumeJob& job) {
    const char* const step = call.name;
    std::string const nameSpace = getDispatcher()->getNameSpace();
    CimObjectPath volumePath;
    std::string size;
    // The volume is found again by its target id, and the Size that is answered comes from this
    // lookup. It may differ from the size requested, for instance after the rounding to blocks or
    // to the SSD unit.
    getObjectPathFromOid(elementType, std::to_string(targetId), volumePath, size, job.suffix, nameSpace, targetId, system);
    call.outArgs.emplace(SIZE, CimValue(size, cim::adap::UINT64));
    call.outArgs.emplace(THEELEMENT, CimValue(volumePath.toStr(false), cim::adap::REF));
    env::Trace::traceDebugFormat(job.idTrace, step, jobId.c_str());
    CimObjectPath jobPath;
    std::string unused;
    getObjectPathFromOid(ELEMENTTYPE_JOB, jobId, jobPath, unused, job.suffix, nameSpace, targetId, system);
    call.outArgs.emplace(JOB, CimValue(jobPath.toStr(false), cim::adap::REF));
    // The hold starts only after both path lookups and lasts to the end of the method, because the
    // job pointer found next is valid only under it.
    fwk::rep::RepositoryReadLock hold;
    // The job may not be found, in which case a null pointer goes on to recordMethodCall. The
    // count trace is optional: growth passes a format for it, the two creations pass null.
    vxk::dtype::StorageJobComponent* found = jobById(*job.type, jobId);
    if (job.countTrace != nullptr)
        env::Trace::traceDebugFormat(job.countTrace, step, found == nullptr ? 0 : 1);
    recordMethodCall(found, job.methodName, call.inArgs, call.outArgs, RETURN_METHOD_PARAMETERS_CHECKED);
}

// ---- rename and growth ----

CimValue Service::modifyVolume(Call& call, const CimObjectPath& element, const CimObjectPath& goal, const std::string& name,
                               long long size, int elementType) {
    // The goal acts as the switch: without one the volume is renamed, with one it is grown to the
    // requested size. On the growth road the name is not used, and of the goal nothing more is
    // read here.
    const char* const step = call.name;
    vxk::dtype::InternalController* controller = nullptr;
    int targetId = -1;
    long long raidLevel = 0;
    long long freeBlocks = 0;
    long long currentBlocks = 0;
    long long blockSize = 0;
    {
        // Everything the commands need is copied under this hold, as numbers that stay valid after
        // it. The volume pointer does not leave the block; from here on the target id stands for
        // the volume.
        fwk::rep::RepositoryReadLock hold;
        cim::prov::MappedObjects const mapped = volumeMappedBy(getDispatcher(), element, step, "InstanceProvider is NULL");
        if (mapped.empty())
            return volumeAnswer(RETURN_INVALID_PARAMETER);
        auto* volume = dynamic_cast<VirtualDisk*>(mapped.front());
        QVK_VERIFY(volume != nullptr, step, "dynamic cast on VirtualDisk object is failed");
        controller = dynamic_cast<vxk::dtype::InternalController*>(volume->getTopLevelSystem());
        QVK_VERIFY(controller != nullptr, step, "Pool and volume manager not initialized");
        // The volume's own controller renames or grows it, whichever service was asked.
        env::Trace::traceDebugFormat("%s -   got the top level system object", step);
        targetId = static_cast<int>(volume->getValueAttributeInt(VirtualDisk::KEY_TARGET_ID));
        // These numbers are needed for growth alone. A rename skips them, so a pool that cannot be
        // found, or one whose free blocks cannot be counted, does not stand in its way.
        if (!goal.isEmpty()) {
            Pool* pool = getPoolFromVD(volume);
            QVK_VERIFY(pool != nullptr, step, "pool Object is NULL");
            raidLevel = pool->getValueAttributeInt(Pool::KEY_RAID_LEVEL);
            freeBlocks = getconsumableBlocksFromPool(pool);
            currentBlocks = volume->getValueAttributeInt(vdattr::SIZE);
            blockSize = knownBlockSizeOf(controller, volume);
        }
    }
    std::string const nameSpace = getDispatcher()->getNameSpace();
    int const answerType = elementType == ELEMENTTYPE_EXTERNALVOLUME ? ELEMENTTYPE_EXTERNALVOLUME : ELEMENTTYPE_VOLUME;

    // The rename is finished when the controller answers, so the method returns
    // RETURN_JOB_COMPLETED_WITH_NO_ERROR and gives out Size and TheElement but no Job. The path
    // and size are read after the command, by target id.
    if (goal.isEmpty()) {
        // Without "ElementName" the volume keeps its name; an empty one clears it.
        if (poolGiven(call.inArgs, ELEMENTNAME) != nullptr && controller->modifyVolumeName(targetId, name) != 0) {
            env::Trace::traceErrorFormat("%s: SetVirtualDiskProperties failed", step);
            return volumeAnswer(RETURN_FAILED);
        }
        CimObjectPath volumePath;
        std::string volumeSize;
        getObjectPathFromOid(answerType, std::to_string(targetId), volumePath, volumeSize, "", nameSpace, targetId, controller);
        call.outArgs.emplace(SIZE, CimValue(volumeSize, cim::adap::UINT64));
        call.outArgs.emplace(THEELEMENT, CimValue(volumePath.toStr(false), cim::adap::REF));
        return volumeAnswer(RETURN_JOB_COMPLETED_WITH_NO_ERROR);
    }

    // A block size of 0 means unknown. The test has to precede the conversion below, since without
    // a block size the bytes asked for cannot be turned into blocks and nothing could be compared.
    if (blockSize == 0) {
        env::Trace::traceErrorFormat("%s -  block size of the volume's drives is unknown", step);
        return volumeAnswer(RETURN_FAILED);
    }
    // Size is the whole size wanted after the growth, not the amount to add. 10 GiB at 512 bytes a
    // block are 20971520 blocks. The volume's present size and the free blocks are counted in
    // blocks too, so from here on the arithmetic stays in that unit.
    long long const desired = blocksOfSize(size, blockSize);
    env::Trace::traceDebugFormat("%s -  desiredSizeInBlocks1: %ld , totalRemainingSpaceonPool : %ld", step,
                                 static_cast<long>(desired), static_cast<long>(freeBlocks));
    // An equal size is refused like a smaller one. This ensures that the growth computed next is
    // at least 1.
    if (desired <= currentBlocks) {
        env::Trace::traceDebugFormat("%s -  Size not supprted ", step);
        return volumeAnswer(RETURN_INVALID_PARAMETER);
    }
    long long const growth = desired - currentBlocks;
    env::Trace::traceDebugFormat("%s -  vdExpansionSizeDiff: %ld , currentBlockSizeofVD : %ld", step,
                                 static_cast<long>(growth), static_cast<long>(currentBlocks));
    // A pool of several volumes, or whose layout has no data drive, has no count of free blocks
    // (-1): nothing is sent, however few blocks are asked.
    if (freeBlocks < 0 || growth > freeBlocks) {
        env::Trace::traceDebugFormat("%s -  Size not supprted ", step);
        return volumeAnswer(RETURN_INVALID_PARAMETER);
    }
    // The controller is told a share of the free space and not a block count. At this point growth
    // is at least 1 and at most freeBlocks, so freeBlocks is at least 1 as well, and the remainder
    // in the trace below cannot divide by zero. With 20971520 blocks now, 31457280 wanted and
    // 20971520 free, growth is 10485760, half of the free space.
    int const share = expansionShareOf(growth, freeBlocks);
    if (freeBlocks / 100 < growth)
        env::Trace::traceDebugFormat("%s: perMod: %f", step, static_cast<double>(static_cast<float>(growth % freeBlocks)));
    env::Trace::traceDebugFormat("%s: percentagetoExpand: %d", step, share);
    std::string jobId;
    // The RAID level handed over is the one the pool has now, so the command asks for more space
    // and not for another level.
    std::uint32_t const status =
        controller->startVolumeExpansion(targetId, vxk::dtype::InternalController::RECONSTRUCTION_DEFAULT,
                                         static_cast<vxk::dtype::InternalController::RAIDLevel>(raidLevel), {}, jobId, share);
    if (status != 0) {
        env::Trace::traceDebugFormat("%s: startReconstruction operation returned Error.", step);
        return volumeAnswer(RETURN_FAILED);
    }
    // Growth runs on as a reconstruction job, therefore the job class, the component type and the
    // traces differ from those of a creation, while the recorded method name is the same as for a
    // creation from a pool.
    answerVolume(call, targetId, jobId, controller, answerType,
                 VolumeJob{"_LdReconstructionJob", &typeid(vxk::dtype::LdReconstructionJobComponent),
                           "createormodifyelementfromstoragepool", "%s: Inserting LdReconstructionJob with jobId = %s",
                           "%s: LdReconstructionJob jobList->size() = %d"});
    return volumeAnswer(RETURN_METHOD_PARAMETERS_CHECKED);
}

// ---- CreateOrModifyElementFromElements ----

CimValue Service::createOrModifyElementFromElements(Call& call) {
    // This method only creates; its reader refuses TheElement. The reader picks one of the free
    // extents and delivers its pool and index, the goal is then checked against that pool, and
    // createVolume is told to use that very extent.
    const char* const step = call.name;
    takeInBeforeCreation(call.inArgs);
    std::string name;
    Pool* pool = nullptr;
    CimObjectPath goal;
    // The start value means "no extent chosen". When the reader succeeds it has replaced it by the
    // index of the extent it picked.
    unsigned int freeExtentIndex = VOLUME_BEST_FIT;
    long long size = 0;
    // The goal check depends on the pool, which the reader sets, so it cannot run first. Both
    // refusals end in the same false and thus in RETURN_INVALID_PARAMETER; the codes behind them
    // appear in no answer.
    bool const passed = converted(step, VOLUME_FROM_ELEMENTS_CHECKS, [&]() {
        if (verifyInputParamsForCreateOrModifyElementFromElements(call.inArgs, name, pool, goal, freeExtentIndex, size) != 0) {
            env::Trace::traceDebugFormat("%s -   Error while parsing input parameters, exiting", step);
            return false;
        }
        // The pool of the free extents makes the volume on its own controller, whichever service
        // was asked.
        if (!goal.isEmpty() && validateGoalParameter(goal, pool) != 0) {
            env::Trace::traceDebugFormat("%s: Invalid Input parameter \"GOAL\" ", step);
            return false;
        }
        return true;
    });
    if (!passed)
        return volumeAnswer(RETURN_INVALID_PARAMETER);
    return converted(step, VOLUME_FROM_ELEMENTS_REST, [&]() -> CimValue {
        CacheSettings cache;
        long long stripeSize = 0;
        // validateGoalParameter has compared the goal with the pool, but has kept none of its
        // values. The stripe depth and the cache usages are read here from the setting's instance.
        // The depth may be missing, which leaves 0 and so the pool's stripe, whereas a missing
        // cache usage raises.
        if (!goal.isEmpty()) {
            std::unique_ptr<cim::adap::CimInstance> setting = volumeSettingOf(getDispatcher(), goal);
            if (setting == nullptr) {
                env::Trace::traceDebugFormat("%s: Setting Object Not Found ", step);
                return volumeAnswer(RETURN_INVALID_PARAMETER);
            }
            CimValue const depth = setting->getProperty(USERDATASTRIPEDEPTH);
            if (!depth.isNul())
                stripeSize = env::System::stringToLongLong(depth.getValue());
            else
                env::Trace::traceDebugFormat("%s: property userDataStripeDepth not found in Setting Object ", step);
            if (volumeCacheOfSetting(*setting, cache, step) != 0)
                return volumeAnswer(RETURN_INVALID_PARAMETER);
        }
        int targetId = -1;
        std::string jobId;
        // The index from the reader is passed instead of VOLUME_BEST_FIT, so createVolume does not
        // search for a fitting extent and merely checks that the index still exists.
        if (createVolume(pool, size, targetId, name, cache, stripeSize, jobId, freeExtentIndex, 0) != 0) {
            env::Trace::traceDebug(" createVolume returned error", "", env::INTERNAL);
            return volumeAnswer(RETURN_FAILED);
        }
        env::Trace::traceDebugFormat("%s: Succes from pool and volume manager achieved: ", step);
        fwk::dtype::TopLevelSystem* system = nullptr;
        {
            fwk::rep::RepositoryReadLock hold;
            system = pool->getTopLevelSystem();
        }
        QVK_VERIFY(dynamic_cast<vxk::dtype::InternalController*>(system) != nullptr, step, "topLevelSystem is NULL");
        env::Trace::traceDebugFormat("%s -   got the top level system object", step);
        // The element type is fixed, as the reader lets no other type through, and the method
        // recorded with the job is the one for extents.
        answerVolume(call, targetId, jobId, system, ELEMENTTYPE_VOLUME,
                     VolumeJob{"_LdInitializationJob", &typeid(vxk::dtype::LdInitializationJobComponent),
                               "createormodifyelementfromelements", "%s: Job ID: %s", nullptr});
        return volumeAnswer(RETURN_METHOD_PARAMETERS_CHECKED);
    });
}

// ---- request readers ----

std::uint32_t Service::verifyInputParamsForCreateOrModifyElementFromPool(const cim::adap::CimPropertyMap& inArgs,
                                                                        std::string& name, Pool*& pool, CimObjectPath& goal,
                                                                        CimObjectPath& theElement, long long& size,
                                                                        int& elementType) {
    // Returns 0 or 5 and raises for the rest. The repository is read under one hold; the goal's
    // RAID level is worked out after it. Parameters that are absent leave the caller's variables
    // as they were, so these must start out empty, null and 0.
    env::FunctionLogger fl("StorageConfigurationServiceProvider::verifyInputParamsForCreateOrModifyElementFromPool");
    return converted(fl.name(), VOLUME_POOL_READER_TABLE, [&]() -> std::uint32_t {
        long long poolLevel = 0;
        long long poolDrives = 0;
        vxk::dtype::InternalController* controller = nullptr;
        {
            fwk::rep::RepositoryReadLock hold;
            if (const CimValue* given = poolGiven(inArgs, ELEMENTNAME)) {
                // The limit is inclusive and counts bytes, not characters: a text of 15 bytes
                // passes, one of 16 is refused. A name in UTF-8 with accented letters reaches it
                // sooner.
                if (given->getValue().size() > 15) {
                    env::Trace::traceErrorFormat("%s -   Invalid parameter \" ElementName\" -                         the size "
                                                 "should be lessthan 15 char.",
                                                 fl.name());
                    return 5;
                }
                name = given->getValue();
            }
            if (const CimValue* given = poolGiven(inArgs, THEELEMENT)) {
                theElement = CimObjectPath(given->getValue());
                if (!poolIsClass(theElement, "_StorageVolume")) {
                    env::Trace::traceErrorFormat("%s -   Invalid parameter \" TheElement\".", fl.name());
                    return 5;
                }
            }
            auto const type = inArgs.find(ELEMENTTYPE);
            // An ElementType that is absent from the map raises an exception, while one that is
            // present but NUL is refused with 5.
            QVK_VERIFY(type != inArgs.end(), fl.name(), "Parameter ElementType is not found");
            if (type->second.isNul()) {
                env::Trace::traceDebugFormat("%s: Parameter ElementType not found", fl.name());
                return 5;
            }
            elementType = env::System::stringToInt(type->second.getValue());
            if (elementType != ELEMENTTYPE_VOLUME && elementType != ELEMENTTYPE_EXTERNALVOLUME) {
                env::Trace::traceDebugFormat("%s: ElementType is not \"StorageVolume\" or \"ExternalVolume\".", fl.name());
                return 5;
            }
            env::Trace::traceDebugFormat("%s: ElementType: %d", fl.name(), elementType);
            if (const CimValue* given = poolGiven(inArgs, SIZE))
                size = env::System::stringToLongLong(given->getValue());
            // The pool is looked up, and checked for missing drives, for a creation only. With
            // TheElement an InPool is ignored and the pool stays null, which the goal part below
            // uses to tell the two roads apart.
            if (theElement.isEmpty()) {
                auto const inPool = inArgs.find(INPOOL);
                if (inPool == inArgs.end()) {
                    env::Trace::traceDebugFormat("%s: Parameter InPool not found", fl.name());
                    return 5;
                }
                if (inPool->second.isNul()) {
                    env::Trace::traceDebugFormat("%s: Parameter InPool is NULL", fl.name());
                    return 5;
                }
                CimObjectPath const path(inPool->second.getValue());
                pool = poolOfReference(path, fl.name());
                if (pool == nullptr)
                    return 5;
                if (isPoolDegraded(pool)) {
                    env::Trace::traceErrorFormat("%s -  Pool is degraded, can't create volume: %s", fl.name(),
                                                 path.toStr(false).c_str());
                    return 5;
                }
            }
            if (const CimValue* given = poolGiven(inArgs, GOAL)) {
                goal = CimObjectPath(given->getValue());
                if (pool != nullptr) {
                    // The controller is set just when both a goal and a pool are there, and so
                    // doubles as the sign that a comparison is due. The drive count and the level
                    // are copied now, because the comparison runs after the hold.
                    controller = dynamic_cast<vxk::dtype::InternalController*>(pool->getTopLevelSystem());
                    QVK_VERIFY(controller != nullptr, fl.name(), "Top level system was not found");
                    poolDrives = volumeCountOf(pool, Pool::KEY_DRIVES);
                    QVK_VERIFY(poolDrives >= 0, fl.name(), "drive object is null");
                    poolLevel = pool->getValueAttributeInt(Pool::KEY_RAID_LEVEL);
                }
            }
        }
        // A goal with "TheElement" only chooses growth: no pool is compared.
        if (controller != nullptr) {
            // The goal has to describe the layout the pool already has: the level derived from the
            // goal and the pool's number of drives must equal the pool's own. The span count is
            // required by the call and not used afterwards.
            unsigned spans = 1;
            if (getRaidLevelFromGoal(controller, goal, spans, static_cast<int>(poolDrives)) != poolLevel) {
                env::Trace::traceErrorFormat("%s Invalid input parameter ", fl.name());
                return 5;
            }
        }
        // A modification must carry a Size above 0 with or without a goal, so this holds for a
        // plain rename as well.
        if (!theElement.isEmpty() && size <= 0) {
            env::Trace::traceErrorFormat("%s Invalid input parameter ", fl.name());
            return 5;
        }
        return 0;
    });
}

// Of the extents given, the one with the most consumable blocks is used, and pool, index and
// default size all derive from it. Returns 0, 5 for a refused parameter or 4097 for a size that
// does not fit; the caller tests for 0 alone. Pool and index are set only near the end, after the
// size has been accepted.
std::uint32_t Service::verifyInputParamsForCreateOrModifyElementFromElements(const cim::adap::CimPropertyMap& inArgs,
                                                                            std::string& name, Pool*& pool,
                                                                            CimObjectPath& goal,
                                                                            unsigned int& freeExtentIndex, long long& size) {
    env::FunctionLogger fl("StorageConfigurationServiceProvider::verifyInputParamsForCreateOrModifyElementFromElements");
    return converted(fl.name(), VOLUME_EXTENT_READER_TABLE, [&]() -> std::uint32_t {
        if (const CimValue* given = poolGiven(inArgs, ELEMENTNAME)) {
            env::Trace::traceDebugFormat("%s: gathering input params for element name...", fl.name());
            if (given->getValue().size() > 15) {
                env::Trace::traceErrorFormat("%s -   Invalid parameter \" ElementName\" -                     the size should "
                                             "be lessthan 15 char.",
                                             fl.name());
                return 5;
            }
            name = given->getValue();
        }
        if (const CimValue* given = poolGiven(inArgs, THEELEMENT)) {
            env::Trace::traceErrorFormat("%s: Invalid input parameter \"TheElement\": %s", fl.name(), given->getValue().c_str());
            return 5;
        }
        auto const type = inArgs.find(ELEMENTTYPE);
        QVK_VERIFY(type != inArgs.end(), fl.name(), "Parameter ElementType is not found");
        // Here a NUL ElementType is accepted, in contrast to the pool reader, and only one that is
        // missing from the map raises. If a value is given it must be ELEMENTTYPE_VOLUME.
        if (!type->second.isNul()) {
            env::Trace::traceDebugFormat("%s: gathering input params for Element Type...", fl.name());
            if (env::System::stringToInt(type->second.getValue()) != ELEMENTTYPE_VOLUME) {
                env::Trace::traceDebugFormat("%s: ElementType is not equal to \"StorageVolume\".", fl.name());
                return 5;
            }
        }
        // Zero means that no size was given, and is later replaced by the capacity of the chosen
        // extent. An explicit 0 from the client has the same effect.
        size = 0;
        if (const CimValue* given = poolGiven(inArgs, SIZE))
            size = env::System::stringToLongLong(given->getValue());
        const CimValue* elements = poolGiven(inArgs, INELEMENTS);
        QVK_VERIFY(elements != nullptr, fl.name(), "Parameter InElements is not found");

        // Each extent's instance comes from its provider, which takes its own hold.
        long long largest = 0;
        std::unique_ptr<cim::adap::CimInstance> chosen;
        // One element of another class, or one without an instance, refuses the whole request,
        // even if a suitable extent has been seen before it.
        for (std::string const& text : elements->getValueCollection()) {
            CimObjectPath const path(text);
            if (!poolIsClass(path, "_FreeExtent")) {
                env::Trace::traceErrorFormat("%s -   Invalid input parameter \" InElements\".", fl.name());
                return 5;
            }
            auto* extents = dynamic_cast<cim::prov::InstanceProvider*>(
                getDispatcher()->getProvider(CimObjectPath("", "", path.getClassName(), {})));
            QVK_VERIFY(extents != nullptr, fl.name(), "Provider not found ");
            std::unique_ptr<cim::adap::CimInstance> instance;
            // A CimException from the provider is made equal to a null instance, so that an extent
            // which no longer exists is refused with 5 instead of failing the method.
            try {
                instance = extents->getInstance(path);
            } catch (const CimException&) {
                instance.reset();
            }
            if (instance == nullptr) {
                env::Trace::traceErrorFormat("%s -   No Instance found for object: %s", fl.name(), path.toStr(false).c_str());
                return 5;
            }
            long long const blocks = env::System::stringToLongLong(poolPropertyText(*instance, CONSUMABLEBLOCKS));
            // The comparison is strict and starts at 0. Of extents with 100, 300 and 300 blocks
            // the second is kept, and extents with 0 blocks are not chosen at all. If nothing but
            // such extents was given, chosen stays null and the exception below is raised.
            if (blocks > largest) {
                largest = blocks;
                chosen = std::move(instance);
            }
        }
        if (chosen == nullptr) {
            env::Trace::traceErrorFormat("%s: freeExtentSize is not found in the supplied extents", fl.name());
            volumeFail(fl.name(), "freeExtentSize is not found in the supplied extents", __LINE__);
        }
        // Blocks times block size gives bytes, the unit of Size: 2097152 blocks of 512 bytes are
        // 1073741824 bytes. A request for exactly that many passes.
        long long const capacity = largest * env::System::stringToLongLong(poolPropertyText(*chosen, BLOCKSIZE));
        // A size below 0 bytes is no size of a volume, neither the whole extent nor one block.
        if (size > capacity || size < 0) {
            env::Trace::traceDebugFormat("%s: The Supplied Size is not suported", fl.name());
            return 4097;
        }
        if (size == 0)
            size = capacity;
        // DeviceID is taken from the instance of the chosen extent and carries both the pool's OID
        // and the extent's index. For "SYS_12_3" the pool is "12" and the index, read after the
        // last underscore, is 3.
        std::string const deviceId = poolPropertyText(*chosen, DEVICEID);
        std::string const poolOid = volumePoolOfExtent(deviceId);
        if (poolOid.empty())
            volumeFail(fl.name(), "Malformed DEVICEID ", __LINE__);
        // The hold can be taken only now, after the last getInstance of the free extent provider.
        // It covers the pool lookup and the check for missing drives.
        fwk::rep::RepositoryReadLock hold;
        dl::ObjectList pools = dl::objectsWithText(nullptr, poolOid, Pool::KEY_POOL_OID, typeid(Pool));
        if (pools->empty()) {
            env::Trace::traceDebugFormat("%s: No associated Pool found for FreeExtent: %s", fl.name(),
                                         chosen->getObjectPath().toStr(false).c_str());
            return 5;
        }
        pool = dynamic_cast<Pool*>(pools->front());
        QVK_VERIFY(pool != nullptr, fl.name(), "dynamic cast on Array Object failed");
        if (isPoolDegraded(pool)) {
            env::Trace::traceErrorFormat("%s -  Pool is degraded, can't create volume", fl.name());
            return 5;
        }
        // The index is not compared with the number of free extents here. createVolume does that
        // against the current list, and again when the creation's turn comes.
        freeExtentIndex = static_cast<unsigned int>(env::System::stringToLongLong(deviceId.substr(deviceId.rfind('_') + 1)));
        // The goal is only noted; its comparison with the pool is left to validateGoalParameter,
        // which the caller runs next.
        if (const CimValue* given = poolGiven(inArgs, GOAL))
            goal = CimObjectPath(given->getValue());
        return 0;
    });
}

// A pool without arrays is checked drive by drive, a pool with arrays by comparing drive counts.
// Callers keep the read hold, as the pool and the objects found are used directly. A result of
// true leads to a refusal, while broken references between the objects raise.
bool Service::isPoolDegraded(Pool* pool) {
    env::FunctionLogger fl("StorageConfigurationServiceProvider::isPoolDegraded");
    fwk::dtype::CollectionAttribute* drives = pool->getCollectionAttribute(Pool::KEY_DRIVES);
    QVK_VERIFY(drives != nullptr, fl.name(), "allPD CollectionAttribute is NULL");
    fwk::dtype::CollectionAttribute* arrays = pool->getCollectionAttribute(Pool::KEY_ARRAY_REF);
    std::vector<std::string> const arrayOids = arrays == nullptr ? std::vector<std::string>() : vxk::dtype::pools::textsOf(arrays);
    if (arrayOids.empty()) {
        env::Trace::traceDebugFormat("%s: Checking Virtual StoragePool", fl.name());
        // Without arrays, each descriptor listed by the pool must lead to a physical drive on the
        // pool's own controller; the first one that does not makes the pool degraded. An empty
        // drive list counts as not degraded.
        for (std::string const& descriptor : vxk::dtype::pools::textsOf(drives))
            if (dl::objectsWithText(pool->getTopLevelSystem(), descriptor, dl::pdattr::DRIVE_DESCRIPTOR,
                                    typeid(vxk::dtype::PhysicalDrive))
                    ->empty())
                return true;
        return false;
    }
    env::Trace::traceDebugFormat("%s: Checking Concrete StoragePool", fl.name());
    dl::ObjectList found = dl::objectsWithText(nullptr, arrayOids.front(), vxk::dtype::Array::KEY_ARRAY_OID,
                                               typeid(vxk::dtype::Array));
    if (found->empty()) {
        env::Trace::traceErrorFormat("%s: array not found for ref: %s", fl.name(), arrayOids.front().c_str());
        // A reference to an array that is not in the repository says nothing about the drives, so
        // it is raised as a failure and not answered with true or false.
        throw QVK_EXCEPTION(fl.name(), 1, "array not found");
    }
    auto* array = dynamic_cast<vxk::dtype::Array*>(found->front());
    QVK_VERIFY(array != nullptr, fl.name(), "dynamic cast on Array Object failed");
    env::Trace::traceDebugFormat("%s: got array Object", fl.name());
    // The first array's drive count is compared with the average per array that the pool lists. A
    // pool of 8 drives in 2 arrays gives 4; if the array reports 3, the pool is degraded. The
    // division drops a remainder, and the list of arrays is known to be non-empty here, so it
    // cannot divide by zero.
    long long const inArray = array->getValueAttributeInt(vxk::dtype::Array::KEY_NUM_DRIVES);
    long long const inPool = drives->numElements() / static_cast<long long>(arrayOids.size());
    env::Trace::traceDebugFormat("%s: numDrivesArray: %d, numDrivesPool: %d", fl.name(), static_cast<int>(inArray),
                                 static_cast<int>(inPool));
    return inArray != inPool;
}

// ---- goal against the pool ----

bool Service::getValueFromPropertyMap(const cim::adap::CimPropertyMap& properties, const std::string& name,
                                      std::string& value) {
    env::FunctionLogger fl("StorageConfigurationServiceProvider::getValueFromPropertyMap");
    // The generated settings carry a property they were not given as an empty text, which a
    // client never sees: it counts as missing, like a NUL one.
    auto const found = properties.find(name);
    // When the property is missing, value is left untouched. Callers rely on it to keep a default
    // they set before, and for the same reason must test the result before using a variable that
    // an earlier call filled.
    if (found != properties.end() && !found->second.isNul() && !found->second.getValue().empty()) {
        value = found->second.getValue();
        env::Trace::traceDebugFormat("%s -  Property: Name: %s, Value: %s", fl.name(), name.c_str(), value.c_str());
        return true;
    }
    env::Trace::traceDebugFormat("%s -  Property: %s, not found", fl.name(), name.c_str());
    return false;
}

// The goal's properties are compared with the capabilities the pool reports. What the goal leaves
// out is not checked, but what it states must have a counterpart in the capabilities, or the goal
// is refused with 5. The PI type is the exception, since it has a default on both sides.
std::uint32_t Service::validateGoalParameter(const CimObjectPath& goal, Pool*& pool) {
    env::FunctionLogger fl("StorageConfigurationServiceProvider::validateGoalParameter");
    return converted(fl.name(), VOLUME_GOAL_CHECK_TABLE, [&]() -> std::uint32_t {
        // Both sides start from the same ZERO, so a goal without a PI type fits a pool without
        // one, and is refused when the pool reports something different from ZERO.
        std::string settingPi = ZERO;
        std::string poolPi = ZERO;
        cim::adap::CimPropertyMap capabilities;
        cim::adap::CimPropertyMap setting;
        long long spanDepth = 0;
        // Both providers are fetched before the hold is taken; inside it they just fill property
        // maps from repository objects.
        cim::prov::InstanceProvider* poolCapabilities =
            instanceProviderFor(getDispatcher(), poolVendorClass("_StoragePoolCapabilities"), fl.name(), "InstanceProvider is null");
        cim::prov::InstanceProvider* settings = instanceProviderFor(getDispatcher(), goal.getClassName(), fl.name(), "InstanceProvider is null");
        {
            // Both fill from objects already found: no other provider's getInstance runs here.
            fwk::rep::RepositoryReadLock hold;
            // From here on the comparison works on the two maps and the span depth, all filled in
            // the same hold. The objects themselves are not used once it is released.
            poolCapabilities->populateNonKeyAttributes(capabilities, pool);
            cim::prov::MappedObjects const mapped = settings->mappedObjectsOf(goal);
            if (mapped.empty()) {
                env::Trace::traceErrorFormat("%s -  Setting list is Null or Empty", fl.name());
                volumeFail(fl.name(), "Setting list is Null or Empty", __LINE__);
            }
            settings->populateNonKeyAttributes(setting, mapped.front());
            fwk::dtype::ValueAttribute* depth = pool->getValueAttribute(Pool::KEY_SPAN_DEPTH);
            QVK_VERIFY(depth != nullptr, fl.name(), "spanDepth not found");
            spanDepth = depth->getIntValue();
        }
        if (getValueFromPropertyMap(setting, PITYPE, settingPi))
            env::Trace::traceDebugFormat("%s: In Cond:1 Setting PIType is: %s ", fl.name(), settingPi.c_str());
        if (getValueFromPropertyMap(capabilities, PITYPE, poolPi))
            env::Trace::traceDebugFormat("%s: In Cond:2 Pool PIType is: %s", fl.name(), poolPi.c_str());
        if (settingPi != poolPi) {
            env::Trace::traceDebugFormat("%s: PIType is not consistent,Pool PIType is: %s, Setting PIType is: %s ", fl.name(),
                                         poolPi.c_str(), settingPi.c_str());
            return 5;
        }
        std::string asked;
        std::string offered;
        std::string alternative;
        // This property has two acceptable values, the one offered and the default, and fits if it
        // equals either. The capabilities must report both; if one is absent the goal is refused,
        // even if the other would match.
        if (getValueFromPropertyMap(setting, NOSINGLEPOINTOFFAILURE, asked)) {
            if (!getValueFromPropertyMap(capabilities, NOSINGLEPOINTOFFAILURE, offered) ||
                !getValueFromPropertyMap(capabilities, NOSINGLEPOINTOFFAILUREDEFAULT, alternative))
                return 5;
            if (asked != offered && asked != alternative) {
                env::Trace::traceDebugFormat("%s: Property \"NoSinglePointOfFailure\" is not valid...", fl.name());
                return 5;
            }
        }
        // The names are held as references to the constants because the loop recognises
        // ExtentStripeLength by address. A copy of the string in the table would compare unequal
        // and the property would lose its special treatment.
        struct Rule {
            const std::string& settingName;
            const std::string& capabilityName;
            const char* refusal;
        };
        const Rule rules[] = {
            {DATAREDUNDANCYGOAL, DATAREDUNDANCYDEFAULT, "%s: Property \"dataRedundancyGoal\" is not valid..."},
            {PACKAGEREDUNDANCYGOAL, PACKAGEREDUNDANCYDEFAULT, "%s: Property \"PackageRedundancyGoal\" is not valid..."},
            {EXTENTSTRIPELENGTH, EXTENTSTRIPELENGTHDEFAULT, "%s: Property \"ExtentStripeLength\" is not valid..."},
            {PARITYLAYOUT, PARITYLAYOUTDEFAULT, "%s: Property \"ParityLayout\" is not valid..."},
        };
        for (Rule const& rule : rules) {
            if (!getValueFromPropertyMap(setting, rule.settingName, asked))
                continue;
            if (!getValueFromPropertyMap(capabilities, rule.capabilityName, offered))
                return 5;
            bool fits = asked == offered;
            // The goal counts one span and the pool all of them: with a span depth of 2, a goal of
            // 4 fits a capability of 8. The plain text comparison above would refuse that pair, so
            // its result is replaced for this property.
            if (&rule.settingName == &EXTENTSTRIPELENGTH) {
                // Per span in the goal, over all spans in the capabilities (32-bit, as the texts read).
                auto const perSpan = static_cast<std::uint32_t>(env::System::stringToUnsignedLongLong(asked));
                auto const all = static_cast<std::uint32_t>(env::System::stringToUnsignedLongLong(offered));
                fits = static_cast<std::uint32_t>(perSpan * static_cast<std::uint32_t>(spanDepth)) == all;
            }
            if (!fits) {
                env::Trace::traceDebugFormat(rule.refusal, fl.name());
                return 5;
            }
        }
        // The two texts must be equal here. The creation from a pool uses another rule, under
        // which a pool that is not encrypted also accepts READY.
        if (getValueFromPropertyMap(setting, ENCRYPTION, asked)) {
            if (!getValueFromPropertyMap(capabilities, ENCRYPTION, offered)) {
                env::Trace::traceDebugFormat("%s: Property \"Encryption is Null...", fl.name());
                return 5;
            }
            if (asked != offered) {
                env::Trace::traceDebugFormat("%s: Property \"Encryption is not consistent...", fl.name());
                return 5;
            }
        }
        return 0;
    });
}

// ---- placement ----

std::uint32_t Service::createVolume(Pool* pool, long long size, int& targetId, std::string name, CacheSettings cache,
                                    long long stripeSize, std::string& jobId, unsigned int freeExtentIndex, int typeOfVolume) {
    // Works in three steps: the descriptor is filled under a hold, a free extent is chosen as a
    // trial, and the controller is asked to create the volume with the extent chosen afresh.
    // Returns 0 for success, 4 for an unknown block size or a failed call, 4097 when the pool has
    // no free extents and 5 when none fits. targetId and jobId are handed to the controller's call
    // and mean nothing after a refusal.
    env::FunctionLogger fl("StorageConfigurationServiceProvider::createVolume");
    vxk::dtype::InternalController::StorageVolumeDescriptor descriptor{};
    std::string poolOid;
    vxk::dtype::InternalController* controller = nullptr;
    long long blockSize = 0;
    long long need = 0;
    {
        fwk::rep::RepositoryReadLock hold;
        // The OID is copied because the pool pointer is not used after this hold; the choice of
        // the extent and the controller's call both go by the OID.
        poolOid = pool->getValueAttributeStr(Pool::KEY_POOL_OID);
        controller = dynamic_cast<vxk::dtype::InternalController*>(pool->getTopLevelSystem());
        QVK_VERIFY(controller != nullptr, fl.name(), "Top level system was not found");
        descriptor.readPolicy = static_cast<std::uint32_t>(cache.readPolicy);
        descriptor.writePolicy = static_cast<std::uint32_t>(cache.writePolicy);
        descriptor.ioPolicy = static_cast<std::uint32_t>(cache.cacheUsage);
        descriptor.diskCachePolicy = 0;
        descriptor.accessPolicy = 0;
        descriptor.bgi = false;
        descriptor.volName = name;
        descriptor.piType = static_cast<std::uint32_t>(env::System::stringToUnsignedLongLong(pool->getValueAttributeStr(Pool::KEY_PI_TYPE)));
        blockSize = knownBlockSizeOf(controller, pool);
        // An unknown block size must end the method here, since the share of a drive is divided by
        // it further down.
        if (blockSize == 0) {
            env::Trace::traceErrorFormat("%s -  block size of the pool's drives is unknown", fl.name());
            return 4;
        }
        long long stripe = stripeSize;
        // The caller's 0 selects the pool's stripe size, and the flag tells the controller so. The
        // flag must follow the caller's value and not the local one, which has been replaced by
        // the pool's stripe by the time it is used.
        descriptor.useStripeSizeFromPool = stripeSize == 0;
        if (stripeSize == 0)
            stripe = pool->getValueAttributeInt(Pool::KEY_STRIPE_SIZE);
        env::Trace::traceDebugFormat("%s -   got the stripe size: %lld", fl.name(), stripe);
        // The descriptor counts in blocks while the method is given bytes: 1 GiB at 512 bytes a
        // block is sent as 2097152.
        descriptor.volSize = static_cast<std::uint64_t>(blocksOfSize(size, blockSize));
        int const code = stripeCodeOfBytes(static_cast<std::uint64_t>(stripe));
        if (code < 0)
            env::Trace::traceDebugFormat("%s: Invalid StripeSize .", fl.name());
        else
            descriptor.stripeSize = static_cast<std::uint32_t>(code);
        // How much each drive must give matters only when the extent is still to be found. With an
        // index from the client's extent the figure stays 0 and is not used.
        if (freeExtentIndex == VOLUME_BEST_FIT) {
            long long const share = getVolumeSize(size, pool);
            if (share < 0)
                return 5;
            // The stripe the controller lays the volume out in, as the request sends it.
            long long const stripeCodeSent = descriptor.useStripeSizeFromPool ? pool->getValueAttributeInt(Pool::KEY_STRIPE_SIZE)
                                                                             : static_cast<long long>(descriptor.stripeSize);
            // The share is in bytes and the free extents in blocks, hence the division; a share of
            // 10 GiB at 512 bytes a block is 20971520. The stripe then enters because the layout
            // takes up space on a drive by stripes, and the best fit has to be searched with what
            // is really taken.
            need = blocksTakenOfEachDrive(share / blockSize, stripeCodeSent);
        }
    }
    descriptor.typeOfVolume = static_cast<std::uint32_t>(typeOfVolume);
    // The free extent of the pool the volume goes in: its index among the pool's free extents as
    // the repository holds them, or the refusal (4, 4097, 5).
    auto choose = [&](std::uint32_t& index) -> std::uint32_t {
        // The list is read anew on each call, which is the point of calling this twice. The hold
        // covers the reading alone, and the search then works on the copied sizes.
        std::vector<unsigned long long> blocks;
        {
            fwk::rep::RepositoryReadLock hold;
            std::vector<std::uint64_t> sizes;
            std::uint32_t const status = converted(fl.name(), VOLUME_SIZES_CALL,
                                                   [&]() { return controller->getPossibleVolumeSizes(poolOid, sizes); });
            if (status != 0) {
                env::Trace::traceErrorFormat("%s: getPossibleVolumeSizes returned Error: %u", fl.name(), status);
                return 4;
            }
            env::Trace::traceDebugFormat("%s -   got the possible volume sizes", fl.name());
            blocks.assign(sizes.begin(), sizes.end());
        }
        if (blocks.empty()) {
            env::Trace::traceErrorFormat("%s -  All Drives List is null", fl.name());
            return 4097;
        }
        int chosen = 0;
        // A best fit search reports a negative number when no extent is large enough. A given
        // index is checked against the list's present length, so an index of 3 needs at least four
        // free extents.
        if (freeExtentIndex == VOLUME_BEST_FIT) {
            chosen = findBestFittingBlock(blocks, need, fl.name());
            if (chosen < 0) {
                env::Trace::traceErrorFormat("%s -   could not find a fitting space in the pool", fl.name());
                return 5;
            }
        } else {
            if (freeExtentIndex >= blocks.size()) {
                env::Trace::traceErrorFormat("%s -  Invalid FreeExtentIndex", fl.name());
                return 5;
            }
            chosen = static_cast<int>(freeExtentIndex);
        }
        index = static_cast<std::uint32_t>(chosen);
        return 0;
    };
    // A request the pool cannot take as it stands is refused before anything is asked of the
    // card. The index sent is chosen again when this creation's turn comes: the controller runs
    // the placement under its configuration mutex, up to the card's answer, for another client's
    // creation or deletion may have moved the free extents since, and an index chosen before would
    // then name another extent or none.
    std::uint32_t refusal = choose(descriptor.freeSpaceIndex);
    // The variable lives on after this test: the callback below writes its own result into it, and
    // it is read again once the controller has returned.
    if (refusal != 0)
        return refusal;
    // The controller passes its request in, and the new index is written there rather than into
    // the outer descriptor. A code other than 0 tells the controller that there is no place for
    // the volume.
    auto place = [&](vxk::dtype::InternalController::StorageVolumeDescriptor& request) -> std::uint32_t {
        refusal = choose(request.freeSpaceIndex);
        return refusal;
    };
    // Both creation methods took in what the card deleted by itself before their checks
    // (takeInBeforeCreation): the controller does not look again.
    std::uint32_t const status = converted(fl.name(), VOLUME_CREATE_CALL, [&]() {
        // No read hold is open around this call, and the callback takes its own short one while it
        // runs.
        return controller->createVolume(poolOid, descriptor, targetId, jobId, place, true);
    });
    // The refusal is tested before the status so that the callers get the code of the placement,
    // and not the general 4 for a failed controller call.
    if (refusal != 0)
        return refusal;
    if (status != 0) {
        env::Trace::traceDebugFormat("%s: CreateVolume on TopLevelSystem returned Error: %u", fl.name(), status);
        return 4;
    }
    return 0;
}

// Computes the bytes each drive must give for a volume of the requested size, from the pool's
// level, drives and spans. The caller keeps the read hold. A missing drive list or an unknown
// level raises; a layout without data drives gives a negative result, which createVolume turns
// into 5.
long long Service::getVolumeSize(long long size, Pool* pool) {
    env::FunctionLogger fl("StorageConfigurationServiceProvider::getVolumeSize");
    long long const drives = volumeCountOf(pool, Pool::KEY_DRIVES);
    // The test covers both the -1 for a missing attribute and an empty list.
    if (drives <= 0) {
        env::Trace::traceDebugFormat("%s: No drives in the Pool", fl.name());
        volumeFail(fl.name(), "No drives in the Pool", __LINE__);
    }
    int const level = static_cast<int>(pool->getValueAttributeInt(Pool::KEY_RAID_LEVEL));
    // A pool that lists no arrays has no spans to count, so the smallest number the level allows
    // is assumed: 2 for RAID 10, 50 and 60, which stripe over at least two groups, and 1 for the
    // others.
    long long spans = volumeCountOf(pool, Pool::KEY_ARRAY_REF);
    if (spans <= 0)
        spans = level == 10 || level == 50 || level == 60 ? 2 : 1;
    long long const share = volumeShareOfDrive(size, level, drives, spans);
    // The value -2 stands for an unknown level and raises. Other negative values mean a layout
    // with no data drive; they are traced and returned for the caller to judge.
    if (share == -2) {
        env::Trace::traceDebugFormat("%s: Unknown Raid level ", fl.name());
        volumeFail(fl.name(), "Unknown raid level ", __LINE__);
    }
    if (share < 0)
        env::Trace::traceErrorFormat("%s: the pool's layout has no data drives", fl.name());
    return share;
}

// Gives the blocks by which the single volume of a pool could grow, with redundancy taken off, or
// -1 when there is no such count. The caller has to test for -1 before using the result as a
// number. It also keeps the read hold, since volumes and arrays are read through plain pointers.
long long Service::getconsumableBlocksFromPool(Pool* pool) {
    env::FunctionLogger fl("StorageConfigurationServiceProvider::getconsumableBlocksFromPool");
    std::unique_ptr<std::list<VirtualDisk*>> volumes = pool->getLdList();
    if (volumes == nullptr || volumes->empty()) {
        env::Trace::traceErrorFormat("%s -  VD List is null", fl.name());
        volumeFail(fl.name(), "VD List is null", __LINE__);
    }
    // Several volumes share the free space in ways a count cannot tell: no count (the growth
    // refuses). A fixed 5 would pass for five free blocks, and the controller grows a volume by a
    // share of all the pool's free space: a growth of one block would take over a fifth of it.
    if (volumes->size() >= 2) {
        env::Trace::traceErrorFormat("%s -  Pool contains more than one Volume", fl.name());
        return -1;
    }
    fwk::dtype::CollectionAttribute* arrays = pool->getCollectionAttribute(Pool::KEY_ARRAY_REF);
    QVK_VERIFY(arrays != nullptr, fl.name(), "getCollectionAttribute failed");
    auto* controller = dynamic_cast<vxk::dtype::InternalController*>(pool->getTopLevelSystem());
    QVK_VERIFY(controller != nullptr, fl.name(), "InternalController Object is NULL");
    unsigned long long total = 0;
    unsigned long long used = 0;
    long long drives = 0;
    long long spans = 0;
    // Pools with arrays add up the total and used blocks of their arrays. A pool without any asks
    // the controller for the blocks it offers, and used stays 0 because that figure is already the
    // free space.
    if (arrays->numElements() > 0) {
        std::vector<std::string> const oids = vxk::dtype::pools::textsOf(arrays);
        spans = static_cast<long long>(oids.size());
        for (std::string const& oid : oids) {
            dl::ObjectList found = dl::objectsWithText(nullptr, oid, vxk::dtype::Array::KEY_ARRAY_OID, typeid(vxk::dtype::Array));
            if (found->empty()) {
                env::Trace::traceErrorFormat("%s: No array found with the arrayref specified", fl.name());
                continue;
            }
            auto* array = dynamic_cast<vxk::dtype::Array*>(found->front());
            QVK_VERIFY(array != nullptr, fl.name(), "Array Object is NULL");
            total += static_cast<unsigned long long>(array->getValueAttributeInt(vxk::dtype::Array::KEY_TOTAL_BLOCKS));
            used += static_cast<unsigned long long>(array->getValueAttributeInt(vxk::dtype::Array::KEY_USED_BLOCKS));
            drives += array->getValueAttributeInt(vxk::dtype::Array::KEY_NUM_DRIVES);
        }
    } else {
        total = poolBlocksOffered(controller, pool->getValueAttributeStr(Pool::KEY_POOL_OID), fl.name());
        long long const count = volumeCountOf(pool, Pool::KEY_DRIVES);
        QVK_VERIFY(count >= 0, fl.name(), "getCollectionAttribute failed");
        drives = count;
        spans = pool->getValueAttributeInt(Pool::KEY_SPAN_DEPTH);
    }
    int const level = static_cast<int>(pool->getValueAttributeInt(Pool::KEY_RAID_LEVEL));
    bool totalOk = true;
    bool usedOk = true;
    // Total and used are raw blocks over all drives, so both are reduced to data blocks in the
    // same way before they are subtracted. On RAID 5 with four drives three quarters is data: 4000
    // raw and 1000 used blocks become 3000 and 750, which leaves 2250.
    unsigned long long const usableTotal = usableBlocksOf(total, level, drives, spans, totalOk);
    unsigned long long const usableUsed = usableBlocksOf(used, level, drives, spans, usedOk);
    if (!totalOk || !usedOk) {
        env::Trace::traceErrorFormat("%s: the pool's layout has no data drives", fl.name());
        return -1;
    }
    // The subtraction is unsigned and relies on the used blocks not exceeding the total; the cast
    // then gives the signed type in which -1 marks the missing count.
    return static_cast<long long>(usableTotal - usableUsed);
}

// There is no direct link from a volume to its pool here, so all pools are searched and the one
// whose volume list holds the volume is returned. The caller keeps the read hold while it uses the
// pointer. Null means that no pool was found, which modifyVolume turns into a failure.
Pool* Service::getPoolFromVD(VirtualDisk* volume) {
    auto* controller = dynamic_cast<vxk::dtype::InternalController*>(volume->getTopLevelSystem());
    if (controller == nullptr)
        return nullptr;
    std::unique_ptr<fwk::rep::RepositoryObjectList> pools(
        fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(Pool)));
    if (pools == nullptr)
        return nullptr;
    for (fwk::dtype::RepositoryObject* object : *pools) {
        auto* pool = dynamic_cast<Pool*>(object);
        // Pools of other controllers are left out before their volumes are compared, so a match on
        // another controller's pool cannot be returned.
        if (pool == nullptr || pool->getTopLevelSystem() != volume->getTopLevelSystem())
            continue;
        // Objects are compared by OID and not by pointer, with equality expressed as "neither is
        // less than the other", so the OID type needs no more than an ordering. The list belongs
        // to this loop, the volumes in it do not. A pool without a list is skipped.
        std::unique_ptr<std::list<VirtualDisk*>> held = pool->getLdList();
        if (held != nullptr)
            for (VirtualDisk* member : *held)
                if (member != nullptr && !(member->getOID() < volume->getOID()) && !(volume->getOID() < member->getOID()))
                    return pool;
    }
    return nullptr;
}

} // namespace cim::prov::smi13::dod::blockservices
