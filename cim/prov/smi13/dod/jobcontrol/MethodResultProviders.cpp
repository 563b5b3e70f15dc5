#include "cim/prov/smi13/dod/jobcontrol/MethodResultProviders.h"

#include "cim/adap/CimException.h"
#include "cim/prov/ProviderFacade.h"
#include "cim/prov/smi13/DodConstant.h"
#include "cim/prov/smi13/dod/jobcontrol/JobControlConstants.h"
#include "cim/prov/smi13/dod/jobcontrol/JobProvider.h"
#include "env/Constants.h"
#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/Trace.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/RepositoryObject.h"
#include "fwk/dtype/ValueAttribute.h"
#include "vxk/dtype/JobComponents.h"

namespace cim {
namespace prov {
namespace smi13 {
namespace dod {
namespace jobcontrol {

using cim::adap::CimValue;
using vxk::dtype::StorageJobComponent;

// clang-format off
const MethodResultKind BADBLOCKSCAN_METHOD_RESULT{"BadBlockScanMethodResult", &typeid(vxk::dtype::BadBlockScanJobComponent), false};
const MethodResultKind CHECKCONSISTENCY_METHOD_RESULT{"CheckConsistencyMethodResult", &typeid(vxk::dtype::CheckConsistencyJobComponent), false};
const MethodResultKind COPYBACK_METHOD_RESULT{"CopybackMethodResult", &typeid(vxk::dtype::CopybackJobComponent), false};
const MethodResultKind DISKDEFAULTDIAGNOSTIC_METHOD_RESULT{"DiskDefaultDiagnosticMethodResult", &typeid(vxk::dtype::DiskDefaultDiagnosticJobComponent), false};
const MethodResultKind FOREGROUNDINITIALIZATION_METHOD_RESULT{"ForegroundInitializationMethodResult", &typeid(vxk::dtype::ForegroundInitializationJobComponent), false};
const MethodResultKind LDINITIALIZATION_METHOD_RESULT{"LdInitializationMethodResult", &typeid(vxk::dtype::LdInitializationJobComponent), true};
const MethodResultKind LDRECONSTRUCTION_METHOD_RESULT{"LdReconstructionMethodResult", &typeid(vxk::dtype::LdReconstructionJobComponent), false};
const MethodResultKind PDREBUILD_METHOD_RESULT{"PdRebuildMethodResult", &typeid(vxk::dtype::PdRebuildJobComponent), false};
const MethodResultKind SELFCHECK_METHOD_RESULT{"SelfCheckMethodResult", &typeid(vxk::dtype::SelfCheckJobComponent), false};
// clang-format on

MethodResultProvider::~MethodResultProvider() = default;

std::string MethodResultProvider::context(const char* operation) const {
    return std::string(m_Kind.classWord) + "Provider::" + operation;
}

std::string MethodResultProvider::getCreationClassName() {
    return env::VENDOR_STRING + UNDERSCORE + m_Kind.classWord;
}

std::unique_ptr<fwk::rep::RepositoryObjectList> MethodResultProvider::getMappedObjectList(
    const cim::adap::CimObjectPath* path) {
    std::string const name = context("getMappedObjectList");
    env::FunctionLogger fl(name.c_str());
    std::unique_ptr<fwk::rep::RepositoryObjectList> jobs =
        path == nullptr ? allOfType(*m_Kind.jobType) : jobsById(*m_Kind.jobType, path->getKey(INSTANCEID).getValue());
    auto result = std::make_unique<fwk::rep::RepositoryObjectList>();
    for (fwk::dtype::RepositoryObject* object : *jobs) {
        auto* job = dynamic_cast<StorageJobComponent*>(object);
        QVK_VERIFY(job != nullptr && typeid(*job) == *m_Kind.jobType, fl.name(), "dynamic_cast on job failed");
        int const key = job->traits().methodNameKey;
        if (key >= 0 && !job->getValueAttributeStr(key).empty())
            result->push_back(job);
    }
    return result;
}

void MethodResultProvider::populateKeyAttributes(cim::adap::CimPropertyMap& properties,
                                                 fwk::dtype::RepositoryObject* object) {
    auto* job = asJob(object, " MethodResultProvider::populateKeyAttributes", " Job Component  Object is NULL");
    properties.emplace(INSTANCEID, CimValue(job->getValueAttributeStr(StorageJobComponent::KEY_JOB_ID), cim::adap::STRING));
}

void MethodResultProvider::populateNonKeyAttributes(cim::adap::CimPropertyMap& properties,
                                                    fwk::dtype::RepositoryObject* object) {
    std::string const name = context("populateNonKeyAttributes");
    env::FunctionLogger fl(name.c_str());
    auto* job = dynamic_cast<StorageJobComponent*>(object);
    QVK_VERIFY(job != nullptr && typeid(*job) == *m_Kind.jobType, fl.name(), "dynamic_cast on job failed");
    const vxk::dtype::JobTraits& keys = job->traits();
    QVK_VERIFY(keys.methodNameKey >= 0, fl.name(), "dynamic_cast on job failed");
    std::string const method = job->getValueAttributeStr(keys.methodNameKey);
    std::string const returnCode = job->getValueAttributeStr(keys.returnCodeKey);
    std::unique_ptr<cim::adap::CimInstance> pre =
        getInstMethodCall(method, "", job->getCollectionAttribute(keys.inParamKey), cim::adap::BOOLEAN_TRUE);
    std::unique_ptr<cim::adap::CimInstance> post =
        getInstMethodCall(method, returnCode, job->getCollectionAttribute(keys.outParamKey), cim::adap::BOOLEAN_FALSE);
    if (m_Kind.callsAsText) {
        std::string const preText = pre->toStr("");
        std::string const postText = post->toStr("");
        env::Trace::traceDebugFormat("The value of preCallString = %s\n and postCallString = %s\n", preText.c_str(),
                                     postText.c_str());
        properties.emplace(PROPERTY_PRE_CALL_INDICATION, CimValue(preText, cim::adap::STRING));
        properties.emplace(PROPERTY_POST_CALL_INDICATION, CimValue(postText, cim::adap::STRING));
        return;
    }
    properties.emplace(PROPERTY_PRE_CALL_INDICATION, CimValue(std::move(pre)));
    properties.emplace(PROPERTY_POST_CALL_INDICATION, CimValue(std::move(post)));
}

std::unique_ptr<cim::adap::CimInstance> MethodResultProvider::getMethodParameters(
    const std::string& methodName, fwk::dtype::CollectionAttribute* parameters) {
    env::FunctionLogger fl("MethodResultProvider::getMethodParameters");
    cim::adap::CimPropertyMap properties;
    properties.emplace("MethodParametersId", CimValue(methodName, cim::adap::STRING));
    cim::adap::CimObjectPath const path("", getDispatcher()->getNameSpace(),
                                        env::VENDOR_STRING + UNDERSCORE + methodName + "MethodParameters", properties);
    if (parameters != nullptr) {
        fwk::dtype::CollectionIterator it(*parameters);
        while (it.hasNext()) {
            auto* element = dynamic_cast<fwk::dtype::ValueAttribute*>(it.next());
            if (element == nullptr)
                continue;
            std::string const text = element->getStrValue(false);
            std::string::size_type const equals = text.find('=');
            if (equals == std::string::npos) {
                env::Trace::traceDebugFormat("%s: malformed method parameter: %s", fl.name(), text.c_str());
                throw cim::adap::CimException(fl.name(), cim::adap::CIM_STATUS_INVALID_PARAMETER, "malformed parameter",
                                              __LINE__, __FILE__);
            }
            std::string const parameter = text.substr(0, equals);
            std::string const value = StorageJobComponent::isSecretParameterName(parameter)
                                          ? std::string(StorageJobComponent::MASKED_VALUE)
                                          : text.substr(equals + 1);
            properties.emplace(parameter, CimValue(value, cim::adap::STRING));
        }
    }
    auto instance = std::make_unique<cim::adap::CimInstance>(path, properties);
    env::Trace::traceDebugFormat("%s - returning methodparameters object: %s", fl.name(), instance->toStr("").c_str());
    return instance;
}

std::unique_ptr<cim::adap::CimInstance> MethodResultProvider::getInstMethodCall(
    const std::string& methodName, const std::string& returnValue, fwk::dtype::CollectionAttribute* parameters,
    const std::string& preCall) {
    env::FunctionLogger fl("MethodResultProvider::getInstMethodCall");
    cim::adap::CimPropertyMap properties;
    properties.emplace("MethodName", CimValue(methodName, cim::adap::STRING));
    cim::adap::CimObjectPath const path("", getDispatcher()->getNameSpace(), "CIM_InstMethodCall", properties);
    properties.emplace("MethodParameters", CimValue(getMethodParameters(methodName, parameters)));
    properties.emplace("ReturnValue", CimValue(returnValue, cim::adap::STRING));
    properties.emplace("PreCall", CimValue(preCall, cim::adap::BOOLEAN));
    auto instance = std::make_unique<cim::adap::CimInstance>(path, properties);
    env::Trace::traceDebugFormat("%s - returning InstMethodCall object: %s", fl.name(), instance->toStr("").c_str());
    return instance;
}

} // namespace jobcontrol
} // namespace dod
} // namespace smi13
} // namespace prov
} // namespace cim
