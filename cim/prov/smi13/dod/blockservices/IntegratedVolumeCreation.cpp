// Volume creation on the integrated configuration service: the request checks (the pool or the
// one free extent to create in, its state, the size, an optional goal against the pool's
// capabilities) and the request handed to the controller object, which makes the volume and its
// initialisation job.

#include "cim/prov/smi13/dod/blockservices/IntegratedStorageConfigurationServiceProvider.h"

#include "cim/adap/CimException.h"
#include "cim/adap/CimText.h"
#include "cim/prov/ProviderFacade.h"
#include "cim/prov/smi13/DodConstant.h"
#include "cim/prov/smi13/ReturnCodes.h"
#include "cim/prov/smi13/dod/blockservices/StorageConfigurationConversions.h"
#include "cim/prov/smi13/dod/blockservices/StorageConfigurationRules.h"
#include "cim/prov/smi13/dod/blockservices/VolumeSupport.h"
#include "cim/prov/smi13/dod/diskdrivelite/DriveSupport.h"
#include "env/Constants.h"
#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/System.h"
#include "env/Trace.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/ValueAttribute.h"
#include "fwk/rep/Repository.h"
#include "vxk/dtype/Array.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/JobComponents.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/dtype/Pool.h"
#include "vxk/dtype/VirtualDisk.h"

#include <algorithm>
#include <typeinfo>

namespace cim::prov::smi13::dod::blockservices {

namespace dl = cim::prov::smi13::dod::diskdrivelite;
namespace kit = cim::prov::kit;
using cim::adap::CimValue;
using vxk::dtype::Pool;

namespace {

// Start of the logger names in this file; each method adds its own name to it.
const char* const IR_VOLUME_STEP = "IntegratedStorageConfigurationServiceProvider::";

CimValue volumeAnswer(const std::string& code) {
    return CimValue(code, cim::adap::UINT32);
}

// A parameter sent with a null value counts as absent, so callers may read the value with at()
// once this is true.
bool volumeArgPresent(const cim::adap::CimPropertyMap& in, const std::string& name) {
    auto const given = in.find(name);
    return given != in.end() && !given->second.isNul();
}

// Empty text is refused, because all_of alone would accept it. "0" and "1048576" pass; "-1", "+5",
// "1.5" and " 7" do not.
bool volumePlainDigits(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::vector<std::string> volumeTextsOf(fwk::dtype::CollectionAttribute* collection) {
    std::vector<std::string> texts;
    fwk::dtype::CollectionIterator it = collection->iterator();
    while (it.hasNext())
        if (fwk::dtype::ValueAttribute* value = it.nextValue())
            texts.push_back(value->getStrValue(false));
    return texts;
}

// A pool's protection-information type as text; a pool of a first-generation controller has none
// and carries none.
std::string poolPIType(Pool& pool) {
    auto* value = dynamic_cast<fwk::dtype::ValueAttribute*>(pool.getAttribute(Pool::KEY_PI_TYPE));
    return value == nullptr ? std::string("0") : value->getStrValue(false);
}

} // namespace

bool IntegratedStorageConfigurationServiceProvider::getValueFromPropertyMap(const cim::adap::CimPropertyMap& properties,
                                                                           const std::string& name, std::string& value) {
    // Cleared first, so that a property that is not found leaves empty text behind.
    // validateGoalParameter uses the same strings for one property after another and would
    // otherwise still hold the previous value.
    value.clear();
    auto const found = properties.find(name);
    if (found != properties.end() && !found->second.isNul()) {
        value = found->second.getValue();
        env::Trace::traceDebugFormat(
            "IntegratedStorageConfigurationServiceProvider::getValueFromPropertyMap-  Property: %s, Value: %s",
            name.c_str(), value.c_str());
        return true;
    }
    env::Trace::traceDebugFormat("IntegratedStorageConfigurationServiceProvider::getValueFromPropertyMap-  Property: %s, not found",
                                 name.c_str());
    return false;
}

// Decides in one of two ways. A pool without arrays is degraded when one of its drives can no
// longer be found; a pool with arrays is degraded when its first array has a different number of
// drives from the pool's share per array. The hold spans the whole method, since each step reads
// stored objects.
bool IntegratedStorageConfigurationServiceProvider::isPoolDegraded(Pool* pool) {
    env::FunctionLogger fl(std::string(IR_VOLUME_STEP) + "isPoolDegraded");
    fwk::rep::RepositoryReadLock hold;
    auto* drives = dynamic_cast<fwk::dtype::CollectionAttribute*>(pool->getAttribute(Pool::KEY_DRIVES));
    QVK_VERIFY(drives != nullptr, fl.name(), "allPD CollectionAttribute is NULL");
    // Unlike the drives, the array collection may be missing: that is treated as a pool without
    // arrays and is no failure.
    auto* arrays = dynamic_cast<fwk::dtype::CollectionAttribute*>(pool->getAttribute(Pool::KEY_ARRAY_REF));
    std::vector<std::string> const driveTexts = volumeTextsOf(drives);
    std::vector<std::string> const arrayTexts = arrays == nullptr ? std::vector<std::string>() : volumeTextsOf(arrays);
    if (arrayTexts.empty()) {
        env::Trace::traceDebugFormat("%s: Checking Virtual StoragePool", fl.name());
        // Each descriptor must still find a physical drive, and the first that finds none settles
        // the answer. A pool with an empty drive list comes out as not degraded.
        for (std::string const& descriptor : driveTexts)
            if (dl::objectsWithText(nullptr, descriptor, dl::pdattr::DRIVE_DESCRIPTOR, typeid(vxk::dtype::PhysicalDrive))
                    ->empty())
                return true;
        return false;
    }
    env::Trace::traceDebugFormat("%s: Checking Concrete StoragePool", fl.name());
    dl::ObjectList found =
        dl::objectsWithText(nullptr, arrayTexts.front(), vxk::dtype::Array::KEY_ARRAY_OID, typeid(vxk::dtype::Array));
    if (found->empty()) {
        env::Trace::traceErrorFormat("%s: array not found for ref: %s", fl.name(), arrayTexts.front().c_str());
        // Thrown and not returned as degraded: the state is unknown when the referenced array is
        // missing. The exception leaves the check and is answered as "4" by executeMethod.
        throw env::QelaException(fl.name(), 1, "array not found", __LINE__, __FILE__);
    }
    env::Trace::traceDebugFormat("%s: got array Object", fl.name());
    long long const inArray = found->front()->getValueAttributeInt(vxk::dtype::Array::KEY_NUM_DRIVES);
    // The pool lists the drives of all its arrays, so the total is divided by the number of
    // arrays. With 6 drives and 2 arrays the share is 3: a first array of 3 drives is whole, one
    // of 2 makes the pool degraded. The divisor cannot be 0, as the case without arrays has
    // returned above.
    long long const inPool = static_cast<long long>(driveTexts.size() / arrayTexts.size());
    env::Trace::traceDebugFormat("%s: numDrivesArray: %d, numDrivesPool: %d", fl.name(), static_cast<int>(inArray),
                                 static_cast<int>(inPool));
    return inArray != inPool;
}

// Compares the goal setting with the pool's capabilities and returns 0 or 5. Both property sets
// are read under one hold, and the comparisons run afterwards on the copies. A property the goal
// does not carry is skipped; in the comparisons against capabilities, one that the goal carries
// but the capabilities lack refuses the goal.
int IntegratedStorageConfigurationServiceProvider::validateGoalParameter(const cim::adap::CimObjectPath& goalPath,
                                                                         Pool* pool, std::uint32_t& stripeDepth) {
    env::FunctionLogger fl(std::string(IR_VOLUME_STEP) + "validateGoalParameter");
    const char* const name = fl.name();
    return converted(name, CIM_PASSES_ELSE_UNKNOWN, [&]() -> int {
        // Both providers are fetched before the hold is taken, so a goal of a class without a
        // provider fails before any repository work. The setting's provider is chosen by the class
        // in the client's path, so different kinds of setting can be used as a goal.
        cim::prov::InstanceProvider* capabilitiesProvider = instanceProviderFor(
            getDispatcher(), env::VENDOR_STRING + "_StoragePoolCapabilities", name, "InstanceProvider is null");
        cim::prov::InstanceProvider* settingProvider =
            instanceProviderFor(getDispatcher(), goalPath.getClassName(), name, "InstanceProvider is null");
        cim::adap::CimPropertyMap capabilities;
        cim::adap::CimPropertyMap goal;
        std::string poolType;
        long long spanDepth = 0;
        {
            fwk::rep::RepositoryReadLock hold;
            capabilitiesProvider->populateNonKeyAttributes(capabilities, pool);
            // A potted setting is made up for the look-up: the answer frees it.
            cim::prov::MappedObjects const settings = settingProvider->mappedObjectsOf(goalPath);
            if (settings.empty()) {
                env::Trace::traceErrorFormat("%s -  Setting list is Null or Empty", name);
                throw cim::adap::CimException(name, 1, "Setting list is Null or Empty", __LINE__, __FILE__);
            }
            // The values must be copied into the map inside this block, because the settings
            // object, and what was made for it, goes at the closing brace.
            settingProvider->populateNonKeyAttributes(goal, settings.front());
            // The pool's own values are taken under the same hold as its capabilities, so both
            // describe the same state.
            poolType = poolPIType(*pool);
            spanDepth = pool->getValueAttributeInt(Pool::KEY_SPAN_DEPTH);
        }
        std::string value;
        std::string allowed;
        std::string fallback;
        // Two values are acceptable here, the capability and its default. With "true" and "false"
        // either passes; when both are "false", a goal of "true" is refused. Both capability
        // entries must be present, even if the first one would match.
        if (getValueFromPropertyMap(goal, "NoSinglePointOfFailure", value)) {
            if (!getValueFromPropertyMap(capabilities, "NoSinglePointOfFailure", allowed) ||
                !getValueFromPropertyMap(capabilities, "NoSinglePointOfFailureDefault", fallback))
                return 5;
            if (value != allowed && value != fallback) {
                env::Trace::traceDebugFormat("%s: Property \"NoSinglePointOfFailure\" is not valid...", name);
                return 5;
            }
        }
        // Row of the table below: the goal's property, the capability it must equal, and the trace
        // text. The text is used as a format string, so it must hold exactly one %s, for the
        // method name.
        struct SameAsDefault {
            const char* goal;
            const char* capability;
            const char* trace;
        };
        const SameAsDefault sameAsDefault[] = {
            {"DataRedundancyGoal", "DataRedundancyDefault", "%s: Property \"dataRedundancyGoal\" is not valid..."},
            {"PackageRedundancyGoal", "PackageRedundancyDefault", "%s: Property \"PackageRedundancyGoal\" is not valid..."},
        };
        // These properties have one acceptable value, the pool's default, and are compared as
        // text. A further property with this rule needs only another row.
        for (SameAsDefault const& row : sameAsDefault) {
            if (!getValueFromPropertyMap(goal, row.goal, value))
                continue;
            if (!getValueFromPropertyMap(capabilities, row.capability, allowed))
                return 5;
            if (value != allowed) {
                env::Trace::traceDebugFormat(row.trace, name);
                return 5;
            }
        }
        if (getValueFromPropertyMap(goal, "ExtentStripeLength", value)) {
            if (!getValueFromPropertyMap(capabilities, "ExtentStripeLengthDefault", allowed))
                return 5;
            // The goal's stripe length is multiplied by the pool's span depth before it is
            // compared with the default. A goal of 3 on a pool with span depth 2 gives 6 and
            // passes only if the default is 6; a goal of 6 on that pool gives 12 and is refused.
            std::uint32_t const length =
                env::System::stringToUnsignedInt(value.c_str()) * static_cast<std::uint32_t>(spanDepth);
            if (length != env::System::stringToUnsignedInt(allowed.c_str())) {
                env::Trace::traceDebugFormat("%s: Property \"ExtentStripeLength\" is not valid...", name);
                return 5;
            }
        }
        if (getValueFromPropertyMap(goal, "ParityLayout", value)) {
            if (!getValueFromPropertyMap(capabilities, "ParityLayoutDefault", allowed))
                return 5;
            if (value != allowed) {
                env::Trace::traceDebugFormat("%s: Property \"ParityLayout\" is not valid...", name);
                return 5;
            }
        }
        // The stripe depth is handed on and not compared with the capabilities. When the goal has
        // none, the caller's value stays as it was, which is 0 on the way from executeMethod and
        // means the pool's stripe size.
        if (getValueFromPropertyMap(goal, "UserDataStripeDepth", value))
            stripeDepth = env::System::stringToUnsignedInt(value.c_str());
        // A volume takes the protection type of its pool, so a goal may only confirm it. On a pool
        // without the attribute the type is "0", and a goal asking for "1" is refused. A goal that
        // says nothing is accepted.
        if (getValueFromPropertyMap(goal, PITYPE, value)) {
            if (value != poolType) {
                env::Trace::traceDebugFormat("%s:PIType mismatch, PIType Setting: %s, PIType Pool: %s ", name,
                                             value.c_str(), poolType.c_str());
                return 5;
            }
        } else {
            env::Trace::traceDebugFormat("%s: Using Pool PIType to create the volume", name);
        }
        return 0;
    });
}

// Finds the pool and the available space, from InPool or from the one free extent, and then
// applies the same rules to both. The order decides which code a request with several faults gets:
// a degraded pool comes before a wrong controller, then the size, then the goal. The output
// arguments are filled along the way, so they are usable only after a return of 0.
int IntegratedStorageConfigurationServiceProvider::verifyInputParamsForCreateVolume(
    const Target& target, const cim::adap::CimPropertyMap& in, Pool*& pool, cim::adap::CimObjectPath& goalPath,
    std::uint64_t& size, std::uint32_t& stripeDepth, const std::string& methodName) {
    env::FunctionLogger fl(std::string(IR_VOLUME_STEP) + "verifyInputParamsForCreateOrModifyElementFromPool");
    const char* const name = fl.name();
    // 1. The name is read, and changes nothing.
    if (volumeArgPresent(in, ELEMENTNAME))
        static_cast<void>(in.at(ELEMENTNAME).text());
    // 2-3.
    std::uint32_t const elementType =
        volumeArgPresent(in, "ElementType") ? env::System::stringToUnsignedInt(in.at("ElementType").getValue().c_str()) : 0;
    // An absent ElementType is read as 0 and goes through the same comparison as a given one.
    if (elementType != static_cast<std::uint32_t>(ELEMENTTYPE_VOLUME)) {
        env::Trace::traceDebugFormat("%s: ElementType is not \"StorageVolume\".", name);
        return 5;
    }
    // Only creation is carried out, although the method names also speak of modifying: a request
    // that names an existing element is refused before any space is looked up.
    if (volumeArgPresent(in, "TheElement")) {
        env::Trace::traceErrorFormat("%s -   Invalid parameter \" TheElement\" must be null, value: %s", name,
                                     in.at("TheElement").getValue().c_str());
        return 5;
    }
    // 4. Only a plain run of digits is a size: a sign or a point would read as 0, all the space,
    //    a volume far larger than the client asked for.
    if (volumeArgPresent(in, SIZE)) {
        std::string const text = in.at(SIZE).getValue();
        if (!volumePlainDigits(text)) {
            env::Trace::traceDebugFormat("%s: Size is not a number of bytes: %s", name, text.c_str());
            return 5;
        }
        // The size is in bytes, as is the available space below. An absent Size leaves the
        // caller's value, 0 on the way from executeMethod.
        size = env::System::stringToUnsignedLongLong(text.c_str());
    }
    // 5. Where the space comes from.
    long long available = 0;
    // An exact comparison, so the caller has to pass the lower-cased name. Any other name takes
    // the InElements branch.
    if (methodName == "createormodifyelementfromstoragepool") {
        env::Trace::traceDebugFormat("%s: Validating InPool. ", name);
        auto const given = in.find("InPool");
        cim::adap::CimObjectPath inPool;
        if (given != in.end() && !given->second.isNul())
            inPool = cim::adap::CimObjectPath(given->second.getValue());
        // A missing parameter, a null one and an empty path all arrive here as an empty path and
        // get one answer.
        if (inPool.isEmpty()) {
            env::Trace::traceDebugFormat("%s: Parameter InPool is empty", name);
            return 5;
        }
        env::Trace::traceDebugFormat("%s: InPool: %s, ", name, inPool.toStr(false).c_str());
        if (cim::adap::toLowerAscii(inPool.getClassName()) !=
            cim::adap::toLowerAscii(env::VENDOR_STRING + "_StoragePool")) {
            env::Trace::traceErrorFormat("%s -   Invalid input parameter \" Pool\".", name);
            return 5;
        }
        cim::prov::InstanceProvider* pools = instanceProviderFor(getDispatcher(), env::VENDOR_STRING + "_StoragePool",
                                                                 name, "dynamic_cast on InstanceProvider failed");
        {
            // The pool pointer is used long after this block, while the mapped list ends with it.
            // That works because the pool is a stored object, which the request keeps valid.
            auto const found = mappedBy(inPool, name, "dynamic_cast on InstanceProvider failed");
            pool = found.empty() ? nullptr : dynamic_cast<Pool*>(found.front());
        }
        if (pool == nullptr) {
            env::Trace::traceDebugFormat("%s -  Pool object not found for the input parameter Pool: %s", name,
                                         inPool.toStr(false).c_str());
            return 5;
        }
        // The space is taken from the pool's published instance, so it is the same figure a client
        // reads in RemainingManagedSpace. No hold is open during this provider operation.
        std::unique_ptr<cim::adap::CimInstance> instance = pools->getInstance(inPool);
        QVK_VERIFY(instance != nullptr, name, "Pool Instance not found");
        available = env::System::stringToLongLong(instance->getProperty("RemainingManagedSpace").getValue().c_str());
    } else {
        env::Trace::traceDebugFormat("%s: Validating InElements. ", name);
        auto const given = in.find("InElements");
        if (given == in.end()) {
            env::Trace::traceDebugFormat("%s -   Input parameter \" InElements\" not found", name);
            return 5;
        }
        std::vector<std::string> elements;
        // A null value or one that is not a collection leaves the list empty, so it is refused by
        // the size test below together with an empty array and one of two or more.
        if (!given->second.isNul() && given->second.isCollection())
            elements = given->second.getValueCollection();
        if (elements.size() != 1) {
            env::Trace::traceDebugFormat("%s -   \" InElements\" size must be exactly one, size: %d", name,
                                         static_cast<int>(elements.size()));
            return 5;
        }
        cim::adap::CimObjectPath const extent(elements.front());
        if (cim::adap::toLowerAscii(extent.getClassName()) != cim::adap::toLowerAscii(env::VENDOR_STRING + "_FreeExtent")) {
            env::Trace::traceDebugFormat("%s -   Invalid input parameter \" InElements\".", name);
            return 5;
        }
        cim::prov::InstanceProvider* extents =
            instanceProviderFor(getDispatcher(), extent.getClassName(), name, "Provider not found ");
        std::unique_ptr<cim::adap::CimInstance> instance;
        // Only "not found" is turned into a null instance, and so into an invalid parameter. Any
        // other CIM error goes on to the caller, so that a provider failure is not reported as a
        // mistake in the request.
        try {
            instance = extents->getInstance(extent);
        } catch (const cim::adap::CimException& e) {
            if (e.getErrorCode() != cim::adap::CIM_STATUS_NOT_FOUND)
                throw;
        }
        if (instance == nullptr) {
            env::Trace::traceErrorFormat("%s -   No Instance found for object: %s", name, extent.toStr(false).c_str());
            return 5;
        }
        // An extent states its space in blocks, so it is turned into bytes to be comparable with
        // Size: 2097152 blocks of 512 bytes give 1073741824.
        available = env::System::stringToLongLong(instance->getProperty("ConsumableBlocks").getValue().c_str()) *
                    env::System::stringToLongLong(instance->getProperty("BlockSize").getValue().c_str());
        std::string const deviceId = instance->getProperty(DEVICEID).getValue();
        // The pool's identifier is the part between the first and the last underscore. In "a_12_3"
        // they are at 1 and 4, which gives "12"; "a_1_2_3" gives "1_2", as inner underscores are
        // kept. With fewer than two underscores there is no such part, and the request fails.
        std::string::size_type const first = deviceId.find('_');
        std::string::size_type const last = deviceId.rfind('_');
        if (first == std::string::npos || first == last)
            throw cim::adap::CimException(name, 1, "Malformed DEVICEID ", __LINE__, __FILE__);
        std::string const poolOid = deviceId.substr(first + 1, last - first - 1);
        {
            fwk::rep::RepositoryReadLock hold;
            // The identifier is text cut from the device ID, so it may match no stored pool. That
            // leaves pool null, which is refused just below; what follows relies on a real pool.
            dl::ObjectList found = dl::objectsWithText(nullptr, poolOid, Pool::KEY_POOL_OID, typeid(Pool));
            pool = found->empty() ? nullptr : dynamic_cast<Pool*>(found->front());
        }
        if (pool == nullptr) {
            env::Trace::traceDebugFormat("%s: No associated Pool found for FreeExtent: %s", name,
                                         instance->toStr("").c_str());
            return 5;
        }
    }
    // 6-7.
    if (isPoolDegraded(pool)) {
        env::Trace::traceErrorFormat("%s -  Pool is degraded, can't create volume", name);
        return 1;
    }
    // The space must be the service's own controller's, as for removal.
    if (pool->getTopLevelSystem() != target.controller->getTopLevelSystem()) {
        env::Trace::traceErrorFormat("%s -  the pool is not of this service's controller", name);
        return 5;
    }
    // A negative figure has to become 0 before the unsigned comparison: cast directly, -1 would
    // turn into 18446744073709551615 and let any size through.
    std::uint64_t const space = available < 0 ? 0 : static_cast<std::uint64_t>(available);
    // A size equal to the space is accepted and one byte more is refused. A size of 0 passes here
    // and is replaced at the end.
    if (size > space) {
        env::Trace::traceErrorFormat("%s -  volume size is not supported, desired size: %s, Pool size: %s", name,
                                     env::System::unsignedLongLongToString(size).c_str(),
                                     env::System::longLongToString(available).c_str());
        return 4097;
    }
    // 8-9.
    if (volumeArgPresent(in, GOAL)) {
        goalPath = cim::adap::CimObjectPath(in.at(GOAL).getValue());
        if (validateGoalParameter(goalPath, pool, stripeDepth) != 0) {
            env::Trace::traceDebugFormat("%s -   Setting object is not in consistent", name);
            return 5;
        }
    }
    // An absent Size and a Size of "0" both ask for all the space. The replacement follows the
    // size test, so the result cannot exceed the space found.
    if (size == 0)
        size = space;
    return 0;
}

// Has three stages: read the pool's values into a request under a hold, run the controller command
// without one, then look up the new volume and its job to fill the output. It relies on
// verifyInputParamsForCreateVolume having returned 0, since pool is used without a test and size
// is already the final number of bytes.
CimValue IntegratedStorageConfigurationServiceProvider::createVolume(const std::string& methodName, Pool* pool,
                                                                     std::uint64_t size, std::uint32_t stripeDepth,
                                                                     const cim::adap::CimPropertyMap& in,
                                                                     cim::adap::CimPropertyMap& out) {
    env::FunctionLogger fl(std::string(IR_VOLUME_STEP) + "createVolume");
    const char* const name = fl.name();
    auto* controller = dynamic_cast<vxk::dtype::InternalController*>(pool->getTopLevelSystem());
    if (controller == nullptr)
        throw env::QelaException(name, 1, "Top level system was not found", __LINE__, __FILE__);
    // The braces set each field to zero, so a field that is not assigned below has a defined value
    // when the controller reads it.
    vxk::dtype::InternalController::StorageVolumeDescriptor request{};
    request.readPolicy = 0;
    request.writePolicy = 1;
    request.ioPolicy = 3;
    std::string poolOid;
    std::string piType;
    std::string userBlockSize;
    {
        fwk::rep::RepositoryReadLock hold;
        // A depth from the goal is turned into a stripe-size code, for example 65536 bytes into 7;
        // without one the pool's stored code is used as it is. The flag has to be set along with
        // the code, as it tells the controller which of the two it got.
        if (stripeDepth != 0) {
            env::Trace::traceDebugFormat("%s -   stripe Depth from settings : %u", name, stripeDepth);
            request.stripeSize = getStripeSize(stripeDepth);
            request.useStripeSizeFromPool = false;
        } else {
            request.stripeSize = static_cast<std::uint32_t>(pool->getValueAttributeInt(Pool::KEY_STRIPE_SIZE));
            request.useStripeSizeFromPool = true;
        }
        std::string emulated;
        controller->getBlockSizedata(pool, userBlockSize, emulated);
        poolOid = pool->getValueAttributeStr(Pool::KEY_POOL_OID);
        piType = poolPIType(*pool);
    }
    // Only the two block sizes the drives report are known; no size is guessed for another.
    std::uint32_t const blockSize = knownBlockSize(userBlockSize);
    // Everything below is counted in blocks, so an unknown block size ends the request here,
    // before the controller has been asked to do anything.
    if (blockSize == 0) {
        env::Trace::traceErrorFormat("%s - unknown block size of the pool's drives: %s", name, userBlockSize.c_str());
        return volumeAnswer(RETURN_FAILED);
    }
    BLOCK_SIZE = blockSize;
    env::Trace::traceDebugFormat("%s -   got the stripe size: %u", name, request.stripeSize);
    // The checks held the size to the space available, which a signed count holds.
    request.volSize = static_cast<std::uint64_t>(blocksOfSize(static_cast<long long>(size), blockSize));
    // The type comes from the pool even when a goal was given; validateGoalParameter has already
    // refused a goal with a different one.
    request.piType = env::System::stringToUnsignedInt(piType.c_str());
    env::Trace::traceErrorFormat("%s pitype: %d", name, static_cast<int>(request.piType));
    request.typeOfVolume = 0;
    // The conversion covers the command and what follows it. Failures in the preparation above go
    // straight to the policy in executeMethod.
    return converted(name, failedCommand("CreateVolume failed"), [&]() -> CimValue {
        int volumeId = 0;
        std::string jobId;
        // Runs with no hold open. The call also hands back the new volume's ID and the job's ID,
        // which the two look-ups below depend on.
        std::uint32_t const status = controller->createVolume(poolOid, request, volumeId, jobId);
        env::Trace::traceErrorFormat("%s -  createVolume returneed: %u", name, status);
        // Status 4100 is the controller's own refusal of the size. It gets the same answer as the
        // 4097 of the check, so the client sees one code whichever side found the problem.
        if (status == 4100)
            return volumeAnswer(RETURN_SIZE_NOT_SUPPORTED);
        if (status != 0)
            return volumeAnswer(RETURN_FAILED);
        std::string volumePath;
        long long volumeBlocks = 0;
        {
            fwk::rep::RepositoryReadLock hold;
            // The search is limited to this controller, because a target ID tells volumes apart
            // only within one controller.
            dl::ObjectList volumes = dl::objectsWithInt(controller, volumeId, vdattr::TARGET_ID, typeid(vxk::dtype::VirtualDisk));
            if (volumes->empty()) {
                env::Trace::traceErrorFormat("%s -  volumeList is empty", name);
                return volumeAnswer(RETURN_FAILED);
            }
            QVK_VERIFY(dynamic_cast<vxk::dtype::VirtualDisk*>(volumes->front()) != nullptr, name,
                       "dynamic cast on Volume object is failed");
            volumeBlocks = volumes->front()->getValueAttributeInt(vdattr::SIZE);
            volumePath = pathTextOf("StorageVolume", volumes->front(), name);
        }
        // The size reported is the stored block count of the volume that was made, times the block
        // size, and so may differ from the number of bytes requested. With 2097152 blocks of 512
        // bytes the client reads 1073741824.
        out.emplace(SIZE, CimValue(std::to_string(static_cast<std::uint64_t>(volumeBlocks) * blockSize), cim::adap::UINT64));
        out.emplace("TheElement", CimValue(volumePath, cim::adap::REF));
        env::Trace::traceDebugFormat("%s: Job ID: %s", name, jobId.c_str());
        vxk::dtype::StorageJobComponent* job = nullptr;
        std::string jobPath;
        {
            fwk::rep::RepositoryReadLock hold;
            // The job's path only: its stored values, not asked the card under the hold.
            fwk::rep::Repository::StoredValuesOnly const storedValues;
            // The job is searched by its ID among the initialisation jobs only. If it is not there
            // the request is answered as failed, since the client would have no job to follow.
            dl::ObjectList jobs = dl::objectsWithText(nullptr, jobId, 0, typeid(vxk::dtype::LdInitializationJobComponent));
            if (jobs->empty()) {
                env::Trace::traceErrorFormat("%s -  job object is NULL, Job ID: %s", name, jobId.c_str());
                return volumeAnswer(RETURN_FAILED);
            }
            job = dynamic_cast<vxk::dtype::StorageJobComponent*>(jobs->front());
            QVK_VERIFY(job != nullptr, name, "dynamic cast on job object is failed");
            jobPath = pathTextOf("LdInitializationJob", job, name);
        }
        out.emplace("Job", CimValue(jobPath, cim::adap::REF));
        // Comes after the three outputs have been added, because the call is recorded on the job
        // with its input and output as they stand now. The name recorded is the lower-cased one
        // from executeMethod.
        recordMethodCall(job, methodName, in, out, RETURN_METHOD_PARAMETERS_CHECKED);
        // Not the "completed" code of the deletions: the volume exists, but its initialisation
        // goes on in the job returned, and the recorded code is the same as the one answered.
        return volumeAnswer(RETURN_METHOD_PARAMETERS_CHECKED);
    });
}

} // namespace cim::prov::smi13::dod::blockservices
