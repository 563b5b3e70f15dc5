#include "cim/prov/smi13/dod/blockservices/VolumeSupport.h"

#include "cim/adap/CimException.h"
#include "cim/adap/CimText.h"
#include "cim/prov/InstanceProvider.h"
#include "cim/prov/ProviderFacade.h"
#include "cim/prov/Request.h"
#include "cim/prov/smi13/DodConstant.h"
#include "cim/prov/smi13/dod/base/ControllerQuery.h"
#include "env/Constants.h"
#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/System.h"
#include "env/Trace.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/JobComponent.h"
#include "fwk/dtype/RepositoryObject.h"
#include "fwk/dtype/StringValue.h"
#include "fwk/dtype/ValueAttribute.h"
#include "fwk/rep/Repository.h"
#include "vxk/dtype/ComponentUtil.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/JobComponents.h"
#include "vxk/dtype/Spare.h"
#include "vxk/dtype/VirtualDisk.h"
#include "cim/prov/smi13/dod/diskdrivelite/DriveSupport.h"

#include <optional>
#include <set>
#include <vector>

namespace cim::prov::smi13::dod::blockservices {

vxk::dtype::Controller* inventoryOf(vxk::dtype::InternalController* controller) {
    diskdrivelite::ObjectList const records = diskdrivelite::controllerRecordsOf(controller);
    return records->empty() ? nullptr : dynamic_cast<vxk::dtype::Controller*>(records->front());
}

std::string controllerSasAddress(vxk::dtype::InternalController* controller) {
    return controller != nullptr ? diskdrivelite::sasAddressOf(controller) : std::string();
}

VolumeStateShown volumeStateShown(long long state, UnknownVolumeState unknown) {
    switch (state) {
    case 0: return {"6", std::string("Error"), HEALTHSTATE_CRITICAL_FAILURE};
    case 1: return {"3", std::string("Degraded"), HEALTHSTATE_MINOR_FAILURE};
    case 2: return {"3", std::string("Degraded"), HEALTHSTATE_DEGRADED_WARNING};
    case 3: return {"2", std::string("OK"), HEALTHSTATE_OK};
    default: break;
    }
    if (unknown == UnknownVolumeState::SHOWN_UNKNOWN)
        return {"0", std::string("Unknown"), HEALTHSTATE_UNKNOWN};
    return {std::string(), std::nullopt, std::string()};
}

bool protectedBySpare(vxk::dtype::InternalController* controller, long long arrayRef, const char* context) {
    diskdrivelite::ObjectList spares = diskdrivelite::ownedList(
        fwk::rep::RepositoryQueryIntf::getAllObjectsByType(controller, typeid(vxk::dtype::Spare)));
    for (fwk::dtype::RepositoryObject* spare : *spares) {
        QVK_VERIFY(dynamic_cast<vxk::dtype::Spare*>(spare) != nullptr, context, "Spare Object is NULL");
        if (spare->getValueAttributeInt(vxk::dtype::Spare::KEY_IS_DEDICATED) == 0)
            return true;
        fwk::dtype::CollectionAttribute* served = spare->getCollectionAttribute(vxk::dtype::Spare::KEY_ARRAY_REF);
        if (served == nullptr)
            continue;
        fwk::dtype::CollectionIterator it = served->iterator();
        while (it.hasNext()) {
            fwk::dtype::ValueAttribute* value = it.nextValue();
            if (value != nullptr && value->getIntValue() == arrayRef)
                return true;
        }
    }
    return false;
}

std::vector<std::string> volumeExtentStatus(bool spareProtects, bool badBlocks, bool pinnedCache) {
    std::vector<std::string> status;
    if (spareProtects)
        status.push_back(SPARE_IN_USE);
    if (badBlocks)
        status.push_back(BAD_BLOCKS);
    if (!spareProtects && !badBlocks)
        status.push_back(NOT_APPLICABLE);
    if (pinnedCache)
        status.push_back("32768");
    return status;
}

cim::prov::InstanceProvider* instanceProviderFor(cim::prov::ProviderFacade* facade, const std::string& className,
                                                 const char* context, const char* message) {
    cim::prov::Provider* provider =
        facade == nullptr ? nullptr : facade->getProvider(cim::adap::CimObjectPath("", "", className, {}));
    auto* instances = dynamic_cast<cim::prov::InstanceProvider*>(provider);
    if (instances == nullptr)
        throw QVK_EXCEPTION(context, 1, message);
    return instances;
}

cim::prov::MappedObjects volumeMappedBy(cim::prov::ProviderFacade* facade, const cim::adap::CimObjectPath& path,
                                        const char* context, const char* providerMessage) {
    cim::prov::InstanceProvider* volumes = instanceProviderFor(facade, path.getClassName(), context, providerMessage);
    cim::prov::MappedObjects list = volumes->mappedObjectsOf(path);
    if (list.empty())
        env::Trace::traceErrorFormat("%s -  could not find the volume specified by the path", context);
    return list;
}

std::optional<PathVolume> volumeOfPath(cim::prov::ProviderFacade* facade, const cim::adap::CimObjectPath& path,
                                       const char* context, const char* castMessage) {
    if (cim::adap::toLowerAscii(path.getClassName()) != cim::adap::toLowerAscii(env::VENDOR_STRING + "_StorageVolume")) {
        env::Trace::traceErrorFormat("%s -  UnSupported volume class name", context);
        return std::nullopt;
    }
    fwk::rep::RepositoryReadLock hold;
    cim::prov::MappedObjects const mapped = volumeMappedBy(facade, path, context, "InstanceProvider is null");
    if (mapped.empty())
        return std::nullopt;
    auto* volume = dynamic_cast<vxk::dtype::VirtualDisk*>(mapped.front());
    QVK_VERIFY(volume != nullptr, context, castMessage);
    auto* controller = dynamic_cast<vxk::dtype::InternalController*>(volume->getTopLevelSystem());
    QVK_VERIFY(controller != nullptr, context, "topLevelSystem Object is NULL");
    return PathVolume{static_cast<int>(volume->getValueAttributeInt(vxk::dtype::VirtualDisk::KEY_TARGET_ID)), controller};
}

bool ofController(const fwk::dtype::TopLevelSystem* owner, const fwk::dtype::TopLevelSystem* controller,
                  const char* context, const char* parameter, const std::string& reference) {
    if (owner != nullptr && owner == controller)
        return true;
    env::Trace::traceErrorFormat("%s -  %s names an element of another controller: %s", context, parameter,
                                 reference.c_str());
    return false;
}

bool holdsRepeated(const std::vector<fwk::dtype::RepositoryObject*>& objects) {
    std::set<fwk::dtype::RepositoryObject*> seen;
    for (fwk::dtype::RepositoryObject* object : objects)
        if (!seen.insert(object).second)
            return true;
    return false;
}

cim::prov::MappedObjects resolveReference(cim::prov::ProviderFacade* facade, const std::string& reference,
                                          const std::type_info& expected, const char* context) {
    // A reference that is not a path names no object.
    cim::adap::CimObjectPath const path =
        cim::adap::CimObjectPath::referenceOrNone(cim::adap::CimValue(reference, cim::adap::REF), context);
    if (path.getClassName().empty())
        return cim::prov::MappedObjects();
    cim::prov::InstanceProvider* provider =
        instanceProviderFor(facade, path.getClassName(), context, "InstanceProvider is null");
    cim::prov::MappedObjects objects = provider->namedObjectsOf(path);
    fwk::dtype::RepositoryObject* const first = objects.front();
    if (!objects.empty() && (first == nullptr || typeid(*first) != expected)) {
        env::Trace::traceDebugFormat("%s: reference names no object of the expected class", context);
        objects.reset();
    }
    return objects;
}

std::string jobReference(cim::prov::ProviderFacade* facade, const std::string& classWord,
                         const std::type_info& jobType, const std::string& jobId, const char* context) {
    std::string const className = env::VENDOR_STRING + UNDERSCORE + classWord;
    fwk::dtype::RepositoryObject* found = jobWithNumber(jobType, jobId);
    if (found == nullptr) {
        env::Trace::traceErrorFormat("%s -  Job List is null", context);
        throw cim::adap::CimException(context, cim::adap::CIM_STATUS_FAILED, "Job List is null", __LINE__, __FILE__);
    }
    auto* job = dynamic_cast<fwk::dtype::JobComponent*>(found);
    QVK_VERIFY(job != nullptr, context, "dynamic cast on Job object is failed");
    env::Trace::traceDebugFormat("%s: Job gathered for class: %s", context, className.c_str());
    cim::prov::InstanceProvider* provider = instanceProviderFor(facade, className, context, "InstanceProvider is null");
    std::string const host = env::System::getHostName();
    env::Trace::traceDebugFormat("%s: HostName: %s set", context, host.c_str());
    cim::adap::CimPropertyMap keys;
    provider->populateKeyAttributes(keys, job);
    env::Trace::traceDebugFormat("%s: PopulateKey attributes set", context);
    cim::adap::CimObjectPath const path(host, facade->getNameSpace(), className, keys);
    std::string text = path.toStr(false);
    env::Trace::traceDebugFormat("%s: Created a object path: %s", context, text.c_str());
    return text;
}

fwk::dtype::RepositoryObject* jobWithNumber(const std::type_info& jobType, const std::string& jobId) {
    // Only the jobs' numbers are read: their stored values, without asking the card (the caller
    // may hold the read hold).
    fwk::rep::Repository::StoredValuesOnly const storedValues;
    // Through the job number's attribute index: the look-up costs the same however many jobs are
    // kept.
    try {
        fwk::dtype::StringValue const wanted(jobId.c_str());
        std::unique_ptr<fwk::rep::RepositoryObjectList> found(
            fwk::rep::RepositoryQueryIntf::getObjectsByAttribute(wanted, fwk::dtype::JOB_ID_KEY, jobType));
        if (found != nullptr && !found->empty() && found->front() != nullptr)
            return found->front();
    } catch (const env::QelaException&) {
        // Numbers filed as integers among texts share no index: the walk compares texts.
    }
    // A job whose number is filed as an integer is found by its text over the class.
    std::unique_ptr<fwk::rep::RepositoryObjectList> jobs(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(jobType));
    if (jobs != nullptr)
        for (fwk::dtype::RepositoryObject* job : *jobs)
            if (job != nullptr && job->getValueAttributeStr(fwk::dtype::JOB_ID_KEY) == jobId)
                return job;
    return nullptr;
}

vxk::dtype::StorageJobComponent* storageJobById(const std::type_info& jobType, const std::string& jobId) {
    return dynamic_cast<vxk::dtype::StorageJobComponent*>(jobWithNumber(jobType, jobId));
}

namespace {

fwk::dtype::CollectionAttribute* parameterTexts(const cim::adap::CimPropertyMap& parameters) {
    auto* texts = new fwk::dtype::CollectionAttribute();
    for (auto const& parameter : parameters) {
        std::string const text = parameter.first + EQUALS + parameter.second.toStr(false);
        texts->addElement(computl::Util::makeStringValue(text.c_str()));
    }
    return texts;
}

} // namespace

void recordMethodCall(vxk::dtype::StorageJobComponent* job, const std::string& methodName,
                      const cim::adap::CimPropertyMap& inArgs, const cim::adap::CimPropertyMap& outArgs,
                      const std::string& returnCode) {
    if (job == nullptr)
        return;
    job->updateMethodParamInfo(cim::adap::toLowerAscii(methodName), parameterTexts(inArgs), parameterTexts(outArgs),
                               returnCode);
    // Written in place on the stored job: the method puts it on the disk before it answers.
    cim::prov::kit::Request::current().noteAnswered(job->getOID());
}

CacheUsages cacheUsagesOf(std::uint32_t policy) {
    CacheUsages usages;
    if ((policy & 0x0Cu) == 0x0Cu)
        usages.read = "1";
    else if ((policy & 0x04u) != 0)
        usages.read = "0";
    else
        usages.read = "2";
    std::uint32_t const write = policy & 0x11u;
    usages.write = write == 0x11u ? "0" : write == 0x01u ? "1" : "2";
    bool const high = (policy & 0x40u) != 0;
    bool const low = (policy & 0x20u) != 0;
    usages.cache = high && low ? "0" : high ? "1" : low ? "2" : "3";
    return usages;
}

std::uint64_t stripeBytesOfCode(long long code) {
    if (code < 0 || code > STRIPE_CODE_MAX)
        return 0;
    return std::uint64_t{512} << code;
}

int stripeCodeOfBytes(std::uint64_t bytes) {
    for (int code = 0; code <= STRIPE_CODE_MAX; ++code)
        if (stripeBytesOfCode(code) == bytes)
            return code;
    return -1;
}

std::string reportedBlockSize(const std::string& userDataBlockSize) {
    return userDataBlockSize == "0" || userDataBlockSize == "512" ? std::string("512") : userDataBlockSize;
}

std::uint64_t poolBlocksOffered(vxk::dtype::InternalController* controller, const std::string& poolOid,
                                const char* context, std::vector<std::string>* errors) {
    std::vector<std::uint64_t> sizes;
    controller->getPossibleVolumeSizes(poolOid, sizes);
    if (sizes.empty()) {
        std::string const text = std::string(context) + ": vector size from getValueAttribute is zero";
        env::Trace::traceErrorFormat("%s", text.c_str());
        if (errors != nullptr)
            errors->push_back(text);
        return 0;
    }
    return sizes.front();
}

std::uint32_t knownBlockSize(const std::string& userDataBlockSize) {
    if (userDataBlockSize == "0" || userDataBlockSize == "512")
        return 512;
    return userDataBlockSize == "4096" ? 4096 : 0;
}

std::uint32_t knownBlockSizeOf(vxk::dtype::InternalController* controller, fwk::dtype::RepositoryObject* object) {
    std::string user;
    std::string emulated;
    controller->getBlockSizedata(object, user, emulated);
    return knownBlockSize(user);
}

void applyBlockSize(vxk::dtype::InternalController* controller, fwk::dtype::RepositoryObject* object) {
    if (std::uint32_t const size = knownBlockSizeOf(controller, object))
        BLOCK_SIZE = size;
}

std::string volumeRaidLevelName(fwk::dtype::RepositoryObject* controller, fwk::dtype::RepositoryObject* volume,
                                const char* context, const RaidLevelTexts& texts) {
    env::FunctionLogger fl(context);
    QVK_VERIFY(volume != nullptr, fl.name(), "VirtualDisk object is NULL");
    long long const level = volume->getValueAttributeInt(vdattr::PRL);
    long long const spans = volume->getValueAttributeInt(vdattr::SPAN_DEPTH);
    bool const cacheVolume = volume->getValueAttributeInt(vdattr::IS_SSCD) != 0;
    bool const secondKind = volume->getValueAttributeInt(vdattr::IS_SSCDEC) != 0;
    if (cacheVolume) {
        switch (level) {
        case 0:
            return secondKind ? "R1-EC" : "Cache Rail RAID 0";
        case 1:
            return "Cache Rail RAID 1";
        case 5:
            return "Cache Rail RAID 5";
        case 17:
            return "R1-EC";
        case 18:
            return "Cache Rail RAID 1E";
        default:
            break;
        }
    }
    switch (level) {
    case 0:
        return texts.raid0;
    case 1: {
        if (spans > 1)
            return texts.raid10;
        long long const drives = volume->getValueAttributeInt(vdattr::NUM_DRIVES);
        if (drives > 2 && controller->getValueAttributeInt(ctrlattr::TREAT_R1E_AS_R10) != 0) {
            auto* system = dynamic_cast<vxk::dtype::InternalController*>(controller->getTopLevelSystem());
            QVK_VERIFY(system != nullptr, fl.name(), "topLevelSystem Object is NULL");
            if (!system->isQVController() && drives % 2 != 0)
                return texts.raid1e;
            return texts.raid10;
        }
        return texts.raid1;
    }
    case 5:
        return spans > 1 ? texts.raid50 : texts.raid5;
    case 6:
        return spans > 1 ? texts.raid60 : texts.raid6;
    case 18:
        return texts.raid1e;
    default:
        throw QVK_EXCEPTION(fl.name(), 2, "Unknown RAID level");
    }
}

} // namespace cim::prov::smi13::dod::blockservices
