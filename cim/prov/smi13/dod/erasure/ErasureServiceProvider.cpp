#include "cim/prov/smi13/dod/erasure/ErasureServiceProvider.h"

#include "cim/adap/CimText.h"
#include "cim/prov/smi13/DodConstant.h"
#include "cim/prov/smi13/ReturnCodes.h"
#include "cim/prov/smi13/dod/blockservices/VolumeSupport.h"
#include "env/Constants.h"
#include "env/System.h"
#include "env/Trace.h"
#include "fwk/rep/Repository.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/JobComponents.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/dtype/VirtualDisk.h"

#include <cstdint>
#include <typeinfo>

namespace cim::prov::smi13::dod::erasure {

using cim::adap::CimObjectPath;
using cim::adap::CimPropertyMap;
using cim::adap::CimValue;

namespace {

namespace kit = cim::prov::kit;
using base::ControllerSas;
using namespace cim::prov::kit::types;

constexpr char ERASURE_SERVICE_KEY_STEP[] = "ErasureServiceProvider::populateKeyAttributes()";
constexpr char ERASURE_SERVICE_METHOD_STEP[] = "ErasureServiceProvider::executeMethod";

// Element types: a volume (1 or 2, a full initialization) or a drive (3, its format).
constexpr std::uint32_t ERASURE_ELEMENT_DRIVE = 3;

const kit::KeyCodec ERASURE_SERVICE_KEY{"SystemName", kit::KeyForm::TEXT, "", kit::SILENT_REFUSAL};

// clang-format off
const kit::PropertyRow<ControllerSas> ERASURE_SERVICE_KEYS[] = {
    {"SystemCreationClassName", STRING, [](const ControllerSas&) -> kit::Value { return kit::creationClassName("QuorvanHBA"); }},
    {"SystemName",              STRING, [](const ControllerSas& c) -> kit::Value { return c.sas; }},
    {"CreationClassName",       STRING, [](const ControllerSas&) -> kit::Value { return kit::creationClassName("ErasureService"); }},
    {"Name",                    STRING, kit::constant("ErasureService")},
};
// clang-format on

// The service has no properties beyond its keys.
const kit::ClassRows<ControllerSas> ERASURE_SERVICE_ROWS{"ErasureServiceProvider", "ErasureService",
                                                         ERASURE_SERVICE_KEY, kit::rows(ERASURE_SERVICE_KEYS),
                                                         kit::Rows<kit::PropertyRow<ControllerSas>>{nullptr, 0}};

// The answer of a controller status other than 0.
std::string erasureAnswerOf(std::uint32_t status, const char* step) {
    switch (status) {
    case 47:
    case 29:
    case 24:
    case 23:
        return RETURN_IN_USE;
    case 27:
    case 50:
        return RETURN_NOT_SUPPORTED;
    case 12:
        return RETURN_INVALID_PARAMETER;
    default:
        // (sic) kept as the system writes it
        env::Trace::traceErrorFormat("%s   Erasue on TLS returned error: 0x%X", step, status);
        return RETURN_FAILED;
    }
}

// Erase takes the element type and the element, each required, and an optional erasure method.
// The method answers each itself (a value it cannot read ends in the frame's "4"). The element type
// is the number its text begins with, whatever its CIM type.
// clang-format off
const kit::ParameterRow ERASE_ARGUMENTS[] = {
    {"ElementType",   kit::ANY_TYPE,     kit::Shape::ONE, kit::Presence::REQUIRED},
    {"Element",       cim::adap::REF,    kit::Shape::ONE, kit::Presence::REQUIRED},
    {"ErasureMethod", STRING,            kit::Shape::ONE, kit::Presence::OPTIONAL},
};
// clang-format on
const kit::MethodSignature ERASURE_SIGNATURES[] = {{"erase", kit::arguments(ERASE_ARGUMENTS, kit::answering("5"))}};

} // namespace

ErasureServiceProvider::ErasureServiceProvider(cim::prov::ProviderFacade* dispatcher)
    : ControllerRowProvider(dispatcher, ERASURE_SERVICE_ROWS, base::ctrlattr::LIBTYPE, vxk::dtype::Controller::LIBTYPE_QV) {}

ErasureServiceProvider::~ErasureServiceProvider() = default;

ControllerSas ErasureServiceProvider::snapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    return base::controllerSasOf(object, ERASURE_SERVICE_KEY_STEP, "Controller Object is NULL");
}

CimValue ErasureServiceProvider::executeMethod(const CimObjectPath& path, const std::string& methodName,
                                               const CimPropertyMap& inArgs, CimPropertyMap& outArgs) {
    env::FunctionLogger fl(ERASURE_SERVICE_METHOD_STEP);
    kit::RequestScope scope;
    return kit::runStep(fl.name(), base::SERVICE_FRAME_FAILURE, [&]() {
        return kit::returnCode(erase(path, methodName, inArgs, outArgs, fl.name()));
    });
}

kit::Rows<kit::MethodSignature> ErasureServiceProvider::methodSignatures() const {
    return kit::rows(ERASURE_SIGNATURES);
}

std::string ErasureServiceProvider::erase(const CimObjectPath& path, const std::string& methodName,
                                          const CimPropertyMap& inArgs, CimPropertyMap& outArgs, const char* step) {
    std::string const method = cim::adap::toLowerAscii(methodName);
    if (method != "erase") {
        env::Trace::traceDebugFormat("%s -   Method  Not Supported, MethodName: %s.", step, method.c_str());
        return RETURN_NOT_SUPPORTED;
    }

    auto const typeArg = inArgs.find("ElementType");
    if (typeArg == inArgs.end() || typeArg->second.isNul()) {
        env::Trace::traceErrorFormat("%s -   Invalid input parameter \" ElementType\".", step);
        return RETURN_INVALID_PARAMETER;
    }
    // A text that is no number reads as 0, a negative one wraps to a large value.
    std::uint32_t const elementType = env::System::stringToUnsignedInt(typeArg->second.getValue());
    if (elementType > ERASURE_ELEMENT_DRIVE) {
        env::Trace::traceErrorFormat("%s -   Invalid input parameter \" ElementType\".", step);
        return RETURN_INVALID_PARAMETER;
    }
    if (elementType == 0) {
        env::Trace::traceErrorFormat("%s -   Invalid input parameter \" Element\".", step);
        return RETURN_INVALID_PARAMETER;
    }
    bool const drive = elementType == ERASURE_ELEMENT_DRIVE;

    // A missing Element reads as a null one: neither has a text to read (the frame's "4").
    auto const elementArg = inArgs.find("Element");
    CimObjectPath const element(elementArg == inArgs.end() ? CimValue().getValue() : elementArg->second.getValue());
    std::string const expected = env::VENDOR_STRING + (drive ? "_DiskExtent" : "_StorageVolume");
    if (cim::adap::toLowerAscii(element.getClassName()) != cim::adap::toLowerAscii(expected)) {
        env::Trace::traceErrorFormat(drive ? "%s -   Invalid input parameter \" _DiskExtent\"."
                                           : "%s -   Invalid input parameter \" _StorageVolume\".",
                                     step);
        return RETURN_INVALID_PARAMETER;
    }

    int elementId = 0;
    vxk::dtype::InternalController* controller = nullptr;
    {
        fwk::rep::RepositoryReadLock hold;
        cim::prov::InstanceProvider* elements =
            blockservices::instanceProviderFor(getDispatcher(), element.getClassName(), step, "InstanceProvider is null");
        cim::prov::MappedObjects const mapped = elements->mappedObjectsOf(element);
        if (mapped.empty()) {
            env::Trace::traceErrorFormat("%s -  No mapped repository object found for ObjectPath: %s", step,
                                         element.toStr(false).c_str());
            return RETURN_INVALID_PARAMETER;
        }
        fwk::dtype::RepositoryObject* target = mapped.front();
        if (drive) {
            QVK_VERIFY(dynamic_cast<vxk::dtype::PhysicalDrive*>(target) != nullptr, step, "Physical Drive object is not found");
            env::Trace::traceDebugFormat("%s -  Got Physical Drive object", step);
        } else {
            QVK_VERIFY(dynamic_cast<vxk::dtype::VirtualDisk*>(target) != nullptr, step, "VD object is not found");
            env::Trace::traceDebugFormat("%s -  Got VD object", step);
        }
        elementId = static_cast<int>(
            target->getValueAttributeInt(drive ? vxk::dtype::pdattr::REF_DEVICE_ID : vxk::dtype::vdattr::TARGET_ID));
        fwk::dtype::TopLevelSystem* const owner = target->getTopLevelSystem();

        auto const methodArg = inArgs.find(ERASURE_METHOD);
        if (methodArg != inArgs.end() && !methodArg->second.isNul() &&
            cim::adap::toLowerAscii(methodArg->second.getValue()) != WRITEZEROS) {
            env::Trace::traceErrorFormat("%s -   Invalid input parameter  methodName", step);
            return RETURN_INVALID_PARAMETER;
        }

        std::unique_ptr<fwk::rep::RepositoryObjectList> controllers = getMappedObjectList(&path);
        // (sic) kept as the system writes it
        QVK_VERIFY(controllers != nullptr && !controllers->empty(), step, "Controler list is empty");
        auto* record = dynamic_cast<vxk::dtype::Controller*>(controllers->front());
        // (sic) kept as the system writes it
        QVK_VERIFY(record != nullptr, step, "Controler Object not found");
        controller = dynamic_cast<vxk::dtype::InternalController*>(record->getTopLevelSystem());
        QVK_VERIFY(controller != nullptr, step, "Top Level System was not found");
        // The controller knows the element by its id alone: an element of another controller would
        // erase the one with the same id here.
        if (owner != controller) {
            env::Trace::traceErrorFormat("%s -  Element belongs to another controller: %s", step,
                                         element.toStr(false).c_str());
            return RETURN_INVALID_PARAMETER;
        }
    }

    // The controller commits the job's creation itself: no repository lock is held here.
    std::string jobId;
    std::uint32_t const status = controller->erase(elementId, elementType, jobId);
    if (status != 0)
        return erasureAnswerOf(status, step);

    fwk::rep::RepositoryReadLock hold;
    std::string const reference = blockservices::jobReference(
        getDispatcher(), "ForegroundInitializationJob", typeid(vxk::dtype::ForegroundInitializationJobComponent), jobId, step);
    outArgs[JOB] = CimValue(reference, cim::adap::REF);
    auto* job = dynamic_cast<vxk::dtype::ForegroundInitializationJobComponent*>(
        blockservices::storageJobById(typeid(vxk::dtype::ForegroundInitializationJobComponent), jobId));
    QVK_VERIFY(job != nullptr, step, "job object is NULL");
    blockservices::recordMethodCall(job, method, inArgs, outArgs, RETURN_SUCCESS);
    return RETURN_JOB_COMPLETED_WITH_NO_ERROR;
}

} // namespace cim::prov::smi13::dod::erasure
