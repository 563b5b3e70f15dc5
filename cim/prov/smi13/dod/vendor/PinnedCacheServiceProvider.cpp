#include "cim/prov/smi13/dod/vendor/PinnedCacheServiceProvider.h"

#include "cim/adap/CimObjectPath.h"
#include "cim/adap/CimText.h"
#include "cim/adap/CimValue.h"
#include "cim/prov/InstanceProvider.h"
#include "cim/prov/ProviderFacade.h"
#include "cim/prov/smi13/ReturnCodes.h"
#include "cim/prov/smi13/dod/vendor/VendorControllers.h"
#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/System.h"
#include "env/Trace.h"
#include "fwk/rep/Repository.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/VirtualDisk.h"

#include <memory>

namespace cim::prov::smi13::dod::vendor {

namespace {

namespace kit = cim::prov::kit;
using base::ControllerSas;
using cim::adap::CimValue;

constexpr char PINNED_CACHE_STEP[] = "PinnedCacheServiceProvider::executeMethod";
// The operation type that names one volume (the element type of a volume).
constexpr uint32_t PINNED_CACHE_ONE_VOLUME = 2;
constexpr uint32_t PINNED_CACHE_LAST_TYPE = 3;
constexpr uint32_t PINNED_CACHE_NONE = 0xFFFFFFFF;

const kit::KeyCodec PINNED_CACHE_KEY{"SystemName", kit::KeyForm::TEXT, "", kit::SILENT_REFUSAL};
// clang-format off
const kit::PropertyRow<ControllerSas> PINNED_CACHE_KEYS[] = {
    {"SystemCreationClassName", cim::adap::STRING, kit::constant("QVK_QuorvanHBA")},
    {"SystemName",              cim::adap::STRING, [](const ControllerSas& c) -> kit::Value { return c.sas; }},
    {"CreationClassName",       cim::adap::STRING, kit::constant("QVK_PinnedCacheService")},
    {"Name",                    cim::adap::STRING, kit::constant("Pinned Cache Service")},
};
// clang-format on
const kit::ClassRows<ControllerSas> PINNED_CACHE_ROWS{"PinnedCacheServiceProvider", "PinnedCacheService",
                                                      PINNED_CACHE_KEY, kit::rows(PINNED_CACHE_KEYS),
                                                      kit::Rows<kit::PropertyRow<ControllerSas>>{nullptr, 0}};

const kit::MethodFrameRows PINNED_CACHE_FRAME{PINNED_CACHE_STEP, "Mallformed object path ", "4", "1",
                                              base::SERVICE_CAUSE_FAILURE};
// An operation type is read from its text; without one nothing is cleared ("5").
// clang-format off
const kit::ParameterRow PINNED_CACHE_ARGUMENTS[] = {
    {"OperationType", kit::ANY_TYPE,  kit::Shape::ONE, kit::Presence::REQUIRED},
    {"Volume",        cim::adap::REF, kit::Shape::ONE, kit::Presence::OPTIONAL},
};
using PinnedCacheRow = kit::MethodRow<PinnedCacheServiceProvider, ControllerTarget>;
const PinnedCacheRow PINNED_CACHE_METHODS[] = {
    {"clearpinnedcache", "PinnedCacheServiceProvider::clearPinnedCache", kit::PASS_ON, &PinnedCacheServiceProvider::clearPinnedCache,
     kit::arguments(PINNED_CACHE_ARGUMENTS, kit::answering("5"))},
    {nullptr,            PINNED_CACHE_STEP,                              kit::PASS_ON, &PinnedCacheServiceProvider::otherMethod,
     kit::noArguments()},
};
// clang-format on
const kit::MethodFrame<PinnedCacheServiceProvider, ControllerTarget> PINNED_CACHE_RUNNER{
    PINNED_CACHE_FRAME, kit::rows(PINNED_CACHE_METHODS)};

// The volume parameter's value, or null when it is absent or null.
const CimValue* pinnedCacheVolume(const cim::adap::CimPropertyMap& inArgs) {
    auto const found = inArgs.find("Volume");
    return found == inArgs.end() || found->second.isNul() ? nullptr : &found->second;
}

} // namespace

PinnedCacheServiceProvider::PinnedCacheServiceProvider(cim::prov::ProviderFacade* dispatcher)
    : MethodService(PINNED_CACHE_RUNNER, dispatcher, PINNED_CACHE_ROWS,
                    base::SasCheck{"PinnedCacheServiceProvider::populateKeyAttributes",
                                   "dynamic_cast on Controller Object is failed"},
                    base::ctrlattr::LIBTYPE, vxk::dtype::Controller::LIBTYPE_QV) {}

PinnedCacheServiceProvider::~PinnedCacheServiceProvider() = default;

ControllerTarget PinnedCacheServiceProvider::target(fwk::dtype::RepositoryObject* object, kit::Request&) {
    return controllerTargetOf(object, PINNED_CACHE_STEP, "dynamic cast on Controller object is failed");
}

CimValue PinnedCacheServiceProvider::clearPinnedCache(Call& call) {
    QVK_VERIFY(call.target.root != nullptr, call.name, "topLevelSystem is NULL");
    vxk::dtype::InternalController& root = *call.target.root;
    uint32_t operationType = PINNED_CACHE_NONE;
    uint32_t targetId = PINNED_CACHE_NONE;
    // A given type is read whatever its value: a NULL one, or one of no single text, fails in the
    // read (answered "4").
    auto const given = call.inArgs.find("OperationType");
    if (given != call.inArgs.end())
        operationType = static_cast<uint32_t>(env::System::stringToInt(given->second.getValue()));
    if (operationType > PINNED_CACHE_LAST_TYPE) {
        env::Trace::traceDebugFormat("%s: OperationType is not valid: %d.", call.name, static_cast<int>(operationType));
        return kit::returnCode(RETURN_INVALID_PARAMETER);
    }
    if (const CimValue* volumeArgument = pinnedCacheVolume(call.inArgs)) {
        cim::adap::CimObjectPath const volumePath(volumeArgument->getValue());
        if (cim::adap::toLowerAscii(volumePath.getClassName()) != "qvk_storagevolume") {
            env::Trace::traceErrorFormat("%s -   Invalid parameter \" volume\".", call.name);
            return kit::returnCode(RETURN_INVALID_PARAMETER);
        }
        cim::adap::CimObjectPath classOnly;
        classOnly.setClassName(volumePath.getClassName());
        auto* volumes = dynamic_cast<cim::prov::InstanceProvider*>(getDispatcher()->getProvider(classOnly));
        QVK_VERIFY(volumes != nullptr, call.name, "InstanceProvider is NULL");
        {
            fwk::rep::RepositoryReadLock hold;
            cim::prov::MappedObjects const found = volumes->mappedObjectsOf(volumePath);
            if (found.empty()) {
                env::Trace::traceErrorFormat("%s -  could not find the volume specified by the path", call.name);
                return kit::returnCode(RETURN_INVALID_PARAMETER);
            }
            auto* volume = dynamic_cast<vxk::dtype::VirtualDisk*>(found.front());
            QVK_VERIFY(volume != nullptr, call.name, "dynamic cast on VirtualDisk object is failed");
            if (volume->getTopLevelSystem() != &root) {
                env::Trace::traceErrorFormat("%s -  Volume is not connected to the specified controller", call.name);
                return kit::returnCode(RETURN_INVALID_PARAMETER);
            }
            targetId = static_cast<uint32_t>(volume->getValueAttributeInt(vxk::dtype::VirtualDisk::KEY_TARGET_ID));
        }
    }
    if (operationType == PINNED_CACHE_ONE_VOLUME && targetId == PINNED_CACHE_NONE) {
        env::Trace::traceErrorFormat("%s -   Volume path not found, Invalid parameter \" volume\".", call.name);
        return kit::returnCode(RETURN_INVALID_PARAMETER);
    }
    // The card command runs with no repository lock held.
    uint32_t const status = root.clearPinnedCache(operationType, targetId);
    env::Trace::traceDebugFormat("%s  - clearPinnedCache on topLevelSystem returned: %u", call.name, status);
    return kit::returnCode(answerOfStatus(status));
}

CimValue PinnedCacheServiceProvider::otherMethod(Call& call) {
    env::Trace::traceDebugFormat("%s: method not supported, Name: %s", call.name, call.method);
    return kit::returnCode(RETURN_NOT_SUPPORTED);
}

} // namespace cim::prov::smi13::dod::vendor
