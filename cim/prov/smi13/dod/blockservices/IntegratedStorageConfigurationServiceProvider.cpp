/*
 * Answers method calls on the integrated configuration service and holds the key and argument
 * tables that describe it. executeMethod is the entry: it resolves the object path to a
 * controller, copies what the methods need into a Target under one read hold, then picks a method
 * by its lower-cased name. The deletions by reference turn a path into a stored object, compare
 * its root object with the service's own and only then run the controller command. Volume creation
 * is two calls in a fixed order: the check first, then createVolume with the values the check
 * filled.
 */
#include "cim/prov/smi13/dod/blockservices/IntegratedStorageConfigurationServiceProvider.h"

#include "cim/adap/CimException.h"
#include "cim/adap/CimText.h"
#include "cim/prov/ProviderFacade.h"
#include "cim/prov/smi13/DodConstant.h"
#include "cim/prov/smi13/ReturnCodes.h"
#include "cim/prov/smi13/dod/blockservices/StorageConfigurationConversions.h"
#include "cim/prov/smi13/dod/blockservices/IntegratedSupport.h"
#include "cim/prov/smi13/dod/blockservices/VolumeSupport.h"
#include "env/Constants.h"
#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/System.h"
#include "env/Trace.h"
#include "fwk/rep/Repository.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/Pool.h"
#include "vxk/dtype/VirtualDisk.h"

namespace cim::prov::smi13::dod::blockservices {

namespace kit = cim::prov::kit;
using cim::adap::CimValue;
using base::ControllerSas;
using vxk::dtype::Controller;

namespace {

// Look-up needs SystemName alone: of the four published keys two are constants and Name is the SAS
// address with a fixed suffix, so the SAS address already tells one service from another.
const kit::KeyCodec IR_SERVICE_KEY{"SystemName", kit::KeyForm::TEXT, "", kit::SILENT_REFUSAL};

// clang-format off
const kit::PropertyRow<ControllerSas> IR_SERVICE_KEYS[] = {
    {"SystemCreationClassName", cim::adap::STRING, kit::constant("QVK_IntegratedRAIDController")},
    {"SystemName",              cim::adap::STRING, [](const ControllerSas& s) -> kit::Value { return s.sas; }},
    {"CreationClassName",       cim::adap::STRING, kit::constant("QVK_IntegratedStorageConfigurationService")},
    {"Name",                    cim::adap::STRING, [](const ControllerSas& s) -> kit::Value { return s.sas + "_IntegratedStorageConfigurationService"; }},
};
// clang-format on
const kit::Rows<kit::PropertyRow<ControllerSas>> IR_SERVICE_NO_PROPERTIES{nullptr, 0};

// The property table is a null pointer with a count of 0, so these rows describe the four keys and
// nothing more. A property added later needs a real table in its place.
const kit::ClassRows<ControllerSas> IR_SERVICE_ROWS{"IntegratedStorageConfigurationServiceProvider",
                                                    "IntegratedStorageConfigurationService", IR_SERVICE_KEY,
                                                    kit::rows(IR_SERVICE_KEYS), IR_SERVICE_NO_PROPERTIES};

// The return codes are texts; this gives them the UINT32 type that executeMethod promises its
// caller.
CimValue serviceAnswer(const std::string& code) {
    return CimValue(code, cim::adap::UINT32);
}

// The reference parameter `name` as a path; false when absent, null or an empty path. A value that
// is no single text fails as reading it does, a text that is not a path as the parser does.
bool referenceOf(const cim::adap::CimPropertyMap& in, const char* name, cim::adap::CimObjectPath& path) {
    auto const given = in.find(name);
    if (given == in.end() || given->second.isNul())
        return false;
    // The caller's path is overwritten before the emptiness test, so it may hold an empty path
    // after false. Use it only when the answer is true.
    path = cim::adap::CimObjectPath(given->second.getValue());
    return !path.isEmpty();
}

// Both sides are lowered before they are compared, so letter case in a client's path does not
// matter: for the class word StorageVolume, qvk_storagevolume and QVK_StorageVolume are both
// accepted. The whole name has to match, so a longer name that merely starts the same way is
// refused.
bool isClass(const cim::adap::CimObjectPath& path, const char* classWord) {
    return cim::adap::toLowerAscii(path.getClassName()) ==
           cim::adap::toLowerAscii(env::VENDOR_STRING + UNDERSCORE + classWord);
}

} // namespace

// The base gets the rows above, the context and text for an object that is not a Controller, and
// the function that lists the controllers. That function selects the integrated-RAID family alone,
// so changing it changes which controllers have a service.
IntegratedStorageConfigurationServiceProvider::IntegratedStorageConfigurationServiceProvider(
    cim::prov::ProviderFacade* facade)
    : ControllerSasProvider(facade, IR_SERVICE_ROWS,
                            {"IntegratedStorageConfigurationServiceProvider::populateKeyAttributes",
                             "dynamic cast on Controller object is failed"},
                            &integratedRaidControllers) {}

IntegratedStorageConfigurationServiceProvider::~IntegratedStorageConfigurationServiceProvider() = default;

// The dispatcher is asked at each call; no pointer to another provider is kept in this class.
cim::prov::InstanceProvider* IntegratedStorageConfigurationServiceProvider::providerOf(const std::string& className,
                                                                                     const char* context,
                                                                                     const char* message) {
    return instanceProviderFor(getDispatcher(), className, context, message);
}

cim::prov::MappedObjects IntegratedStorageConfigurationServiceProvider::mappedBy(const cim::adap::CimObjectPath& path,
                                                                                 const char* context,
                                                                                 const char* message) {
    // The provider is found before the hold is taken, so the hold covers just the mapping. It has
    // ended when the caller gets the result, which is why callers take a hold again before they
    // read attributes.
    cim::prov::InstanceProvider* provider = providerOf(path.getClassName(), context, message);
    fwk::rep::RepositoryReadLock hold;
    return provider->mappedObjectsOf(path);
}

std::string IntegratedStorageConfigurationServiceProvider::pathTextOf(const std::string& classWord,
                                                                      fwk::dtype::RepositoryObject* object,
                                                                      const char* context) {
    std::string const className = env::VENDOR_STRING + UNDERSCORE + classWord;
    cim::prov::InstanceProvider* provider = providerOf(className, context, "InstanceProvider is null");
    cim::adap::CimPropertyMap keys;
    // The keys are read from the stored object here and the path is built from them afterwards, so
    // the caller's hold has to span the whole call and not just the look-up of the object.
    provider->populateKeyAttributes(keys, object);
    return cim::adap::CimObjectPath(env::System::getHostName(), getDispatcher()->getNameSpace(), className, keys)
        .toStr(false);
}

namespace {

// What each method takes, in the order its rules read them. Each method answers what it finds
// wrong itself (a value it cannot read, a text that is not a path: "4"); the rows are the net
// under those rules (MethodArguments.h), which answers "5" where a request would reach the card.
// Names, element types and sizes are read from the value's text, whatever its CIM type.
using kit::Presence;
using kit::Shape;
// clang-format off
const kit::ParameterRow IR_CREATE_POOL_ARGUMENTS[] = {
    {"ElementName", kit::ANY_TYPE,     Shape::ONE,   Presence::OPTIONAL},
    {"Pool",        cim::adap::REF,    Shape::ONE,   Presence::OPTIONAL},
    {"Size",        kit::ANY_TYPE,     Shape::ONE,   Presence::OPTIONAL},
    {"Goal",        cim::adap::REF,    Shape::ONE,   Presence::OPTIONAL},
    {"InPools",     cim::adap::REF,    Shape::ARRAY, Presence::OPTIONAL},
    {"InExtents",   cim::adap::REF,    Shape::ARRAY, Presence::OPTIONAL},
};
// Pool is required here, while pool creation above takes it as optional. deleteStoragePool still
// tests it through referenceOf, which also catches a null value and an empty path.
const kit::ParameterRow IR_DELETE_POOL_ARGUMENTS[] = {
    {"Pool", cim::adap::REF, Shape::ONE, Presence::REQUIRED},
};
const kit::ParameterRow IR_RETURN_ARGUMENTS[] = {
    {"TheElement", cim::adap::REF, Shape::ONE, Presence::REQUIRED},
};
// Optional in a row does not mean that the method works without it:
// verifyInputParamsForCreateVolume refuses a call that has no InPool, and also one that does give
// TheElement.
const kit::ParameterRow IR_FROM_POOL_ARGUMENTS[] = {
    {"ElementName", kit::ANY_TYPE,     Shape::ONE, Presence::OPTIONAL},
    {"ElementType", kit::ANY_TYPE,     Shape::ONE, Presence::REQUIRED},
    {"TheElement",  cim::adap::REF,    Shape::ONE, Presence::OPTIONAL},
    {"Size",        kit::ANY_TYPE,     Shape::ONE, Presence::OPTIONAL},
    {"InPool",      cim::adap::REF,    Shape::ONE, Presence::OPTIONAL},
    {"Goal",        cim::adap::REF,    Shape::ONE, Presence::OPTIONAL},
};
// As far as this row goes InElements may hold several references; the creation check then accepts
// exactly one.
const kit::ParameterRow IR_FROM_ELEMENTS_ARGUMENTS[] = {
    {"ElementName", kit::ANY_TYPE,     Shape::ONE,   Presence::OPTIONAL},
    {"ElementType", kit::ANY_TYPE,     Shape::ONE,   Presence::REQUIRED},
    {"TheElement",  cim::adap::REF,    Shape::ONE,   Presence::OPTIONAL},
    {"Size",        kit::ANY_TYPE,     Shape::ONE,   Presence::OPTIONAL},
    {"InElements",  cim::adap::REF,    Shape::ARRAY, Presence::OPTIONAL},
    {"Goal",        cim::adap::REF,    Shape::ONE,   Presence::OPTIONAL},
};
// The names are in lower case because executeMethod compares lowered names too. A new method needs
// a row here and a branch there; without the branch it is answered as not supported.
const kit::MethodSignature IR_SERVICE_SIGNATURES[] = {
    {"createormodifystoragepool",            kit::arguments(IR_CREATE_POOL_ARGUMENTS, kit::answering("5"))},
    {"deletestoragepool",                    kit::arguments(IR_DELETE_POOL_ARGUMENTS, kit::answering("5"))},
    {"returntostoragepool",                  kit::arguments(IR_RETURN_ARGUMENTS, kit::answering("5"))},
    {"clearconfiguration",                   kit::noArguments()},
    {"createormodifyelementfromstoragepool", kit::arguments(IR_FROM_POOL_ARGUMENTS, kit::answering("5"))},
    {"createormodifyelementfromelements",    kit::arguments(IR_FROM_ELEMENTS_ARGUMENTS, kit::answering("5"))},
};
// clang-format on

} // namespace

// The whole request runs in one lambda under IR_FAILURE_ANSWERS_4, so a failed check during the
// look-up, such as a path that maps to no controller, becomes the answer "4" and not an exception.
// The request scope is opened before the look-up and lasts until the answer is returned;
// target.controller is used until then, long after the read hold has ended.
CimValue IntegratedStorageConfigurationServiceProvider::executeMethod(const cim::adap::CimObjectPath& path,
                                                                      const std::string& methodName,
                                                                      const cim::adap::CimPropertyMap& in,
                                                                      cim::adap::CimPropertyMap& out) {
    env::FunctionLogger fl("IntegratedStorageConfigurationServiceProvider::executeMethod");
    kit::RequestScope scope;
    return kit::runStep(fl.name(), IR_FAILURE_ANSWERS_4, [&]() -> CimValue {
        Target target;
        {
            // The inner braces end this hold before the dispatch. The methods below take holds of
            // their own and run controller commands, which must not start under a hold, so this
            // block should do no more than copy values.
            fwk::rep::RepositoryReadLock hold;
            kit::ObjectList found = getMappedObjectList(&path);
            QVK_VERIFY(found != nullptr && !found->empty(), fl.name(), "Mallformed object path ");
            target.controller = dynamic_cast<Controller*>(found->front());
            QVK_VERIFY(target.controller != nullptr, fl.name(), "dynamic cast on Controller object is failed");
            // A failed cast is not an error at this point: system stays null and the request goes
            // on. clearConfiguration verifies it before use, and the two deletions take the root
            // object from the volume or pool instead.
            target.system = dynamic_cast<vxk::dtype::InternalController*>(target.controller->getTopLevelSystem());
            target.sas = target.controller->getValueAttributeStr(Controller::KEY_SAS_ADDRESS);
            target.controllerId =
                static_cast<std::uint32_t>(target.controller->getValueAttributeInt(Controller::KEY_CONTROLLER_ID));
            target.maxArrays = target.controller->getValueAttributeInt(ctrlattr::MAX_ARRAYS);
            target.libtype = target.controller->getValueAttributeInt(Controller::KEY_LIBTYPE);
            target.withPI = target.controller->isIR2ControllerType() || target.controller->isIR3ControllerType();
        }
        env::Trace::traceDebugFormat("executeMethod - method name is %s", methodName.c_str());
        std::string const lower = cim::adap::toLowerAscii(methodName);
        if (lower == "createormodifystoragepool")
            return createOrModifyStoragePool(target, in, out);
        if (lower == "deletestoragepool")
            return deleteStoragePool(target, in, out);
        if (lower == "returntostoragepool")
            return returnToStoragePool(target, in, out);
        if (lower == "clearconfiguration")
            return clearConfiguration(target, in, out);
        // Both creation methods share one check and one creation step. The lowered name is passed
        // on because the check compares it exactly and takes any other text for the InElements
        // variant; the client's own spelling could send a pool request down the wrong branch.
        if (lower == "createormodifyelementfromstoragepool" || lower == "createormodifyelementfromelements") {
            vxk::dtype::Pool* pool = nullptr;
            cim::adap::CimObjectPath goal;
            // Zero stands for "not given" in both values: the check replaces a size of 0 by all
            // the available space, and createVolume replaces a stripe depth of 0 by the pool's own
            // stripe size.
            std::uint64_t size = 0;
            std::uint32_t stripeDepth = 0;
            int const check = verifyInputParamsForCreateVolume(target, in, pool, goal, size, stripeDepth, lower);
            // The check returns 0, 1, 5 or 4097. A degraded pool (1) and a bad argument (5) get
            // the same answer, so a client cannot tell them apart by the code; the trace can. Only
            // 0 goes on to createVolume, which relies on a pool that is not null.
            if (check == 1 || check == 5)
                return serviceAnswer(RETURN_INVALID_PARAMETER);
            if (check == 4097)
                return serviceAnswer(RETURN_SIZE_NOT_SUPPORTED);
            env::Trace::traceDebugFormat("%s: Input parameters validted", fl.name());
            return createVolume(lower, pool, size, stripeDepth, in, out);
        }
        env::Trace::traceDebugFormat("%s: method not supported, Name: %s", fl.name(), methodName.c_str());
        return serviceAnswer(RETURN_NOT_SUPPORTED);
    });
}

kit::Rows<kit::MethodSignature> IntegratedStorageConfigurationServiceProvider::methodSignatures() const {
    return kit::rows(IR_SERVICE_SIGNATURES);
}

// ---- removal ----

namespace {

// clang-format off
// ClearConfiguration: a CimException passes, any other env::QelaException keeps its code.
const Conversion IR_CLEAR_CONVERSION{
    caughtCim(KEEP_CODE, nullptr), caughtQela(KEEP_CODE, "caught QELA Exception"), caughtOther(1, "caught unexpected exception")};
// clang-format on

} // namespace

// Deletes the volume that TheElement names. The reference is checked in steps, each needed by the
// next: present, of the volume class, mapped to a stored object, on this service's controller.
// Only then is the command run, and its status is translated into a return code.
CimValue IntegratedStorageConfigurationServiceProvider::returnToStoragePool(const Target& target,
                                                                            const cim::adap::CimPropertyMap& in,
                                                                            cim::adap::CimPropertyMap&) {
    env::FunctionLogger fl("IntegratedStorageConfigurationServiceProvider::returnToStoragePool");
    const char* const name = fl.name();
    return converted(name, failedCommand("DeleteVolume failed"), [&]() -> CimValue {
        cim::adap::CimObjectPath path;
        if (!referenceOf(in, "TheElement", path)) {
            env::Trace::traceErrorFormat("%s -  inputparameter \"TheElement\" is not found", name);
            return serviceAnswer(RETURN_INVALID_PARAMETER);
        }
        if (!isClass(path, "StorageVolume")) {
            env::Trace::traceErrorFormat("%s -  UnSupported volume class name", name);
            return serviceAnswer(RETURN_INVALID_PARAMETER);
        }
        // Declared outside the block below because they are all that outlives it: the command
        // needs the target ID and the root object after the hold has been released.
        long long targetId = 0;
        vxk::dtype::InternalController* system = nullptr;
        {
            auto const found = mappedBy(path, name, "dynamic cast on volumeProvider object is failed");
            // mappedBy has already dropped its own hold, so this one covers the cast, the
            // comparison and the reading of the target ID.
            fwk::rep::RepositoryReadLock hold;
            if (found.empty()) {
                env::Trace::traceErrorFormat("%s -  could not find the volume specified by the path", name);
                return serviceAnswer(RETURN_INVALID_PARAMETER);
            }
            auto* volume = dynamic_cast<vxk::dtype::VirtualDisk*>(found.front());
            QVK_VERIFY(volume != nullptr, name, "dynamic cast on VirtualDisk is Failed");
            // The class's provider can map a path to a volume of any controller, so the root
            // objects are compared. A volume on controller B sent to the service of controller A
            // is answered like one that does not exist, and nothing is deleted.
            if (volume->getTopLevelSystem() != target.controller->getTopLevelSystem()) {
                env::Trace::traceErrorFormat("%s -  could not find the volume specified by the path", name);
                return serviceAnswer(RETURN_INVALID_PARAMETER);
            }
            system = dynamic_cast<vxk::dtype::InternalController*>(volume->getTopLevelSystem());
            QVK_VERIFY(system != nullptr, name, "dynamic cast on topLevelSystem is Failed");
            targetId = volume->getValueAttributeInt(vdattr::TARGET_ID);
        }
        // Runs with no read hold open, since the hold ended with the block above.
        std::uint32_t const status = system->deleteVolume(static_cast<int>(targetId));
        env::Trace::traceDebugFormat("%s -   deleteVolume on controller ID: %u, TargetId: %d, returned:  %u", name,
                                     target.controllerId, static_cast<int>(targetId), status);
        if (status == 0) {
            env::Trace::traceDebugFormat("%s -  success deleting the volume", name);
            return serviceAnswer(RETURN_JOB_COMPLETED_WITH_NO_ERROR);
        }
        // Status 4112 is kept apart from the other failures so that the client learns the volume
        // is busy initialising and can try again later.
        if (status == 4112) {
            env::Trace::traceDebugFormat("%s: Init in progress. ", name);
            return serviceAnswer(RETURN_IN_USE);
        }
        env::Trace::traceErrorFormat("%s -  call to TopLevelSystem failed", name);
        return serviceAnswer(RETURN_FAILED);
    });
}

// Follows the same steps as returnToStoragePool, with the pool's class and its object identifier
// in place of the volume's. The two differ in their failure conversion and in what happens when
// the path maps to nothing.
CimValue IntegratedStorageConfigurationServiceProvider::deleteStoragePool(const Target& target,
                                                                          const cim::adap::CimPropertyMap& in,
                                                                          cim::adap::CimPropertyMap&) {
    env::FunctionLogger fl("IntegratedStorageConfigurationServiceProvider::deleteStoragePool");
    const char* const name = fl.name();
    return converted(name, CIM_PASSES_ELSE_UNEXPECTED, [&]() -> CimValue {
        cim::adap::CimObjectPath path;
        if (!referenceOf(in, POOL.c_str(), path)) {
            env::Trace::traceDebugFormat("%s: storagePool object path is null, cannot continue delete", name);
            return serviceAnswer(RETURN_INVALID_PARAMETER);
        }
        if (!isClass(path, "StoragePool")) {
            env::Trace::traceErrorFormat("%s -  UnSupported Pool class name", name);
            return serviceAnswer(RETURN_INVALID_PARAMETER);
        }
        std::string poolOid;
        vxk::dtype::InternalController* system = nullptr;
        {
            auto const found = mappedBy(path, name, "dynamic cast on poolProvider object is failed");
            fwk::rep::RepositoryReadLock hold;
            if (found.empty()) {
                env::Trace::traceErrorFormat("%s -  Pool List is Null or Empty", name);
                // An unmatched path is thrown here, where returnToStoragePool answers it as an
                // invalid parameter. The exception goes through this method's conversion and then
                // the policy in executeMethod, so the client sees a different result for the two
                // cases.
                throw cim::adap::CimException(name, 1, "Pool List is Null or Empty", __LINE__, __FILE__);
            }
            auto* pool = dynamic_cast<vxk::dtype::Pool*>(found.front());
            QVK_VERIFY(pool != nullptr, name, "dynamic cast on Pool Object is Failed");
            // Without this comparison a service could delete a pool that belongs to another
            // controller, since the command below goes to the pool's root object and not to the
            // target's.
            if (pool->getTopLevelSystem() != target.controller->getTopLevelSystem()) {
                env::Trace::traceErrorFormat("%s -  the pool is not of this service's controller", name);
                return serviceAnswer(RETURN_INVALID_PARAMETER);
            }
            system = dynamic_cast<vxk::dtype::InternalController*>(pool->getTopLevelSystem());
            QVK_VERIFY(system != nullptr, name, "topLevelSystem is NULL");
            // The identifier is copied as text while the hold lasts, so the command below has no
            // need to read the pool again.
            poolOid = pool->getValueAttributeStr(vxk::dtype::Pool::KEY_POOL_OID);
        }
        std::uint32_t const status = system->deleteStoragePool(poolOid, true);
        env::Trace::traceDebugFormat("%s -   deleteStoragePool on controller ID: %u, PoolID: %s, returned:  %u", name,
                                     target.controllerId, poolOid.c_str(), status);
        if (status == 0) {
            env::Trace::traceDebugFormat("%s -  success deleting the Pool..", name);
            return serviceAnswer(RETURN_JOB_COMPLETED_WITH_NO_ERROR);
        }
        // As with volumes, 4112 means an initialisation is still running and is answered as in
        // use; any other status that is not 0 is a plain failure.
        if (status == 4112) {
            env::Trace::traceDebugFormat("%s: LD Init in progress. ", name);
            return serviceAnswer(RETURN_IN_USE);
        }
        env::Trace::traceErrorFormat("%s -  call to toplevel system failed", name);
        return serviceAnswer(RETURN_FAILED);
    });
}

// Clears by deleting all volumes of the service's controller. It has no reference to resolve, so
// it needs no look-up of its own and works from the Target that executeMethod filled.
CimValue IntegratedStorageConfigurationServiceProvider::clearConfiguration(const Target& target,
                                                                           const cim::adap::CimPropertyMap& in,
                                                                           cim::adap::CimPropertyMap&) {
    env::FunctionLogger fl("IntegratedStorageConfigurationServiceProvider::clearConfiguration");
    const char* const name = fl.name();
    return converted(name, IR_CLEAR_CONVERSION, [&]() -> CimValue {
        // The map itself has to be empty: a parameter that is named but null still counts as one
        // and is refused.
        if (!in.empty()) {
            env::Trace::traceErrorFormat("%s -clearConfiguration with input parameters is not supported", name);
            return serviceAnswer(RETURN_INVALID_PARAMETER);
        }
        // This is the one removal that uses target.system, which executeMethod stores without a
        // check, so null has to be caught here before the call.
        QVK_VERIFY(target.system != nullptr, name, "topLevelSystem is NULL");
        std::uint32_t const status = target.system->deleteAllVolumes();
        env::Trace::traceDebugFormat("%s -   deleteAllVolumes on controller ID: %u returned:  %u", name,
                                     target.controllerId, status);
        // There are two outcomes only: a status other than 0 is a failure, with no separate in-use
        // answer as in the two deletions.
        return serviceAnswer(status == 0 ? RETURN_JOB_COMPLETED_WITH_NO_ERROR : RETURN_FAILED);
    });
}

} // namespace cim::prov::smi13::dod::blockservices
