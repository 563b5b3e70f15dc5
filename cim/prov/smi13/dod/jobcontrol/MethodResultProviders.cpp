/*
 * Turns a stored job's method record into one CIM instance that embeds two call descriptions, one
 * as made and one as ended. Listing and lookup both pass their jobs through withRecord, which
 * keeps those with a recorded method name. For a full answer, snapshot then reads the record under
 * the keys from the job's traits and calls getInstMethodCall twice, which nests the result of
 * getMethodParameters. The property rows only hand out what snapshot stored. The descriptors at
 * the top supply what differs between kinds, so the methods contain no branch on a particular job
 * class.
 */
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

namespace cim::prov::smi13::dod::jobcontrol {

using cim::adap::CimValue;
using vxk::dtype::StorageJobComponent;

// clang-format off
const MethodResultKind BADBLOCKSCAN_METHOD_RESULT{"BadBlockScanMethodResultProvider", "BadBlockScanMethodResult", &typeid(vxk::dtype::BadBlockScanJobComponent), false};
// The type is compared for equality with the dynamic type of each job, so a descriptor has to name
// the concrete class. Naming a base class would make the checks in withRecord and snapshot fail
// for objects of a derived one.
const MethodResultKind CHECKCONSISTENCY_METHOD_RESULT{"CheckConsistencyMethodResultProvider", "CheckConsistencyMethodResult", &typeid(vxk::dtype::CheckConsistencyJobComponent), false};
const MethodResultKind COPYBACK_METHOD_RESULT{"CopybackMethodResultProvider", "CopybackMethodResult", &typeid(vxk::dtype::CopybackJobComponent), false};
const MethodResultKind DISKDEFAULTDIAGNOSTIC_METHOD_RESULT{"DiskDefaultDiagnosticMethodResultProvider", "DiskDefaultDiagnosticMethodResult", &typeid(vxk::dtype::DiskDefaultDiagnosticJobComponent), false};
const MethodResultKind FOREGROUNDINITIALIZATION_METHOD_RESULT{"ForegroundInitializationMethodResultProvider", "ForegroundInitializationMethodResult", &typeid(vxk::dtype::ForegroundInitializationJobComponent), false};
// The true flag makes snapshot render both calls as text for the debug trace; the other
// descriptors leave that work out.
const MethodResultKind LDINITIALIZATION_METHOD_RESULT{"LdInitializationMethodResultProvider", "LdInitializationMethodResult", &typeid(vxk::dtype::LdInitializationJobComponent), true};
const MethodResultKind LDRECONSTRUCTION_METHOD_RESULT{"LdReconstructionMethodResultProvider", "LdReconstructionMethodResult", &typeid(vxk::dtype::LdReconstructionJobComponent), false};
const MethodResultKind PDREBUILD_METHOD_RESULT{"PdRebuildMethodResultProvider", "PdRebuildMethodResult", &typeid(vxk::dtype::PdRebuildJobComponent), false};
const MethodResultKind SELFCHECK_METHOD_RESULT{"SelfCheckMethodResultProvider", "SelfCheckMethodResult", &typeid(vxk::dtype::SelfCheckJobComponent), false};
// clang-format on

namespace {

namespace kit = cim::prov::kit;

const kit::KeyCodec METHOD_RESULT_KEY{KEY_INSTANCEID, kit::KeyForm::TEXT, "", kit::SILENT_REFUSAL};

// clang-format off
const kit::PropertyRow<MethodResult> METHOD_RESULT_KEYS[] = {
    {KEY_INSTANCEID, cim::adap::STRING, [](const MethodResult& r) -> kit::Value { return r.jobId; }},
};
// These rows read values that snapshot has already built. After keySnapshot both fields are still
// default CimValue objects, which is enough where the key alone is shown.
const kit::PropertyRow<MethodResult> METHOD_RESULT_PROPERTIES[] = {
    {PROPERTY_PRE_CALL_INDICATION,  cim::adap::INSTANCE, [](const MethodResult& r) { return kit::Value::built(r.preCall); }},
    {PROPERTY_POST_CALL_INDICATION, cim::adap::INSTANCE, [](const MethodResult& r) { return kit::Value::built(r.postCall); }},
};
// clang-format on

} // namespace

// The base class is initialised before m_Kind, so its rows are taken from the parameter kind and
// not from the member. m_Kind is a reference: the descriptor must outlive the provider, as the
// namespace-scope constants do.
MethodResultProvider::MethodResultProvider(cim::prov::ProviderFacade* dispatcher, const MethodResultKind& kind)
    : RowProvider(dispatcher, kit::ClassRows<MethodResult>{kind.providerName, kind.classWord, METHOD_RESULT_KEY,
                                                           kit::rows(METHOD_RESULT_KEYS),
                                                           kit::rows(METHOD_RESULT_PROPERTIES)}),
      m_Kind(kind) {}

MethodResultProvider::~MethodResultProvider() = default;

// Filters a listing into a new list in the same order. An object of another class is an error,
// while a job without a recorded method name is simply left out, so the result may be empty.
kit::ObjectList MethodResultProvider::withRecord(kit::ObjectList jobs) const {
    std::string const name = kit::stepName(m_Kind.providerName, "getMappedObjectList");
    auto result = std::make_unique<fwk::rep::RepositoryObjectList>();
    for (fwk::dtype::RepositoryObject* object : *jobs) {
        auto* job = dynamic_cast<StorageJobComponent*>(object);
        // The null test has to come first, because typeid on a dereferenced null pointer throws
        // std::bad_typeid.
        QVK_VERIFY(job != nullptr && typeid(*job) == *m_Kind.jobType, name.c_str(), "dynamic_cast on job failed");
        int const key = job->traits().methodNameKey;
        // A negative key means the job class declares no method name attribute. It is tested
        // before the read so that it is never used as an attribute number.
        if (key >= 0 && !job->getValueAttributeStr(key).empty())
            result->push_back(job);
    }
    return result;
}

// The record is the call's, which no refresh changes: the jobs are listed with the values they hold.
kit::ObjectList MethodResultProvider::all() {
    return withRecord(heldValuesUnderTheHold([this]() { return allOfType(*m_Kind.jobType); }));
}

// A job that exists but holds no method record gives an empty list here, just as all() leaves it
// out. Both go through withRecord so that lookup and listing agree.
kit::ObjectList MethodResultProvider::byKey(const kit::ParsedKey& key) {
    return withRecord(heldValuesUnderTheHold([&]() { return jobsById(*m_Kind.jobType, key.head); }));
}

MethodResult MethodResultProvider::keySnapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    auto* job = asJob(object, " MethodResultProvider::populateKeyAttributes", " Job Component  Object is NULL");
    return MethodResult{job->getValueAttributeStr(StorageJobComponent::KEY_JOB_ID), CimValue(), CimValue()};
}

MethodResult MethodResultProvider::snapshot(fwk::dtype::RepositoryObject* object, kit::Request& request) {
    // A names answer shows the key alone, and nothing pairs by the calls: they are not built.
    if (request.namesOnly())
        return keySnapshot(object, request);
    std::string const name = kit::stepName(m_Kind.providerName, "populateNonKeyAttributes");
    env::FunctionLogger fl(name.c_str());
    auto* job = dynamic_cast<StorageJobComponent*>(object);
    // The exact type is checked again because the parameter is a plain RepositoryObject pointer,
    // and the traits read below must belong to this provider's kind.
    QVK_VERIFY(job != nullptr && typeid(*job) == *m_Kind.jobType, fl.name(), "dynamic_cast on job failed");
    const vxk::dtype::JobTraits& keys = job->traits();
    QVK_VERIFY(keys.methodNameKey >= 0, fl.name(), "dynamic_cast on job failed");
    std::string const method = job->getValueAttributeStr(keys.methodNameKey);
    std::string const returnCode = job->getValueAttributeStr(keys.returnCodeKey);
    // The call as made has no result yet, so its return value is the empty text; it takes the
    // input parameters and PreCall true. The call as ended takes the recorded return code, the
    // output parameters and PreCall false.
    std::unique_ptr<cim::adap::CimInstance> pre =
        getInstMethodCall(method, "", job->getCollectionAttribute(keys.inParamKey), cim::adap::BOOLEAN_TRUE);
    std::unique_ptr<cim::adap::CimInstance> post =
        getInstMethodCall(method, returnCode, job->getCollectionAttribute(keys.outParamKey), cim::adap::BOOLEAN_FALSE);
    // Every kind, the volume initialisation's too, hands the calls over as embedded instances of
    // CIM_InstMethodCall, as the DMTF class declares them (never as their text); the volume
    // initialisation traces their texts (secret parameters masked in them).
    if (m_Kind.tracesCallTexts && env::Trace::isEnabled(env::TRACE_DEBUG))
        env::Trace::traceDebugFormat("The value of preCallString = %s\n and postCallString = %s\n",
                                     pre->toStr("").c_str(), post->toStr("").c_str());
    MethodResult result{job->getValueAttributeStr(StorageJobComponent::KEY_JOB_ID), CimValue(), CimValue()};
    // The moves leave pre and post null, so the trace above, which dereferences both, has to stay
    // ahead of them.
    result.preCall = CimValue(std::move(pre));
    result.postCall = CimValue(std::move(post));
    return result;
}

std::unique_ptr<cim::adap::CimInstance> MethodResultProvider::getMethodParameters(
    const std::string& methodName, fwk::dtype::CollectionAttribute* parameters) {
    env::FunctionLogger fl("MethodResultProvider::getMethodParameters");
    cim::adap::CimPropertyMap properties;
    properties.emplace("MethodParametersId", CimValue(methodName, cim::adap::STRING));
    // The path is built while the map holds MethodParametersId alone. Built after the loop, it
    // would receive the call's parameters as keys too.
    cim::adap::CimObjectPath const path("", getDispatcher()->getNameSpace(),
                                        env::VENDOR_STRING + UNDERSCORE + methodName + "MethodParameters", properties);
    // A null collection is accepted and gives an instance with MethodParametersId alone.
    if (parameters != nullptr) {
        fwk::dtype::CollectionIterator it(*parameters);
        while (it.hasNext()) {
            auto* element = dynamic_cast<fwk::dtype::ValueAttribute*>(it.next());
            if (element == nullptr)
                continue;
            std::string const text = element->getStrValue(false);
            // The split is at the first equals sign: "Name=a=b" gives the parameter "Name" with
            // the value "a=b", and "Name=" gives an empty value.
            std::string::size_type const equals = text.find('=');
            if (equals == std::string::npos) {
                env::Trace::traceDebugFormat("%s: malformed method parameter: %s", fl.name(), text.c_str());
                // Neither getInstMethodCall nor snapshot catches this, so one malformed element
                // ends the whole snapshot instead of giving a call with parameters missing.
                throw cim::adap::CimException(fl.name(), cim::adap::CIM_STATUS_INVALID_PARAMETER, "malformed parameter",
                                              __LINE__, __FILE__);
            }
            std::string const parameter = text.substr(0, equals);
            // Only the value is replaced and the parameter name stays visible. This must happen
            // before the value enters the map, since the finished instance is traced below and
            // embedded in the reply.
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
    // MethodName is the only key at this point, so the two calls of one job have equal paths and
    // are told apart by PreCall, which is added afterwards as an ordinary property.
    cim::adap::CimObjectPath const path("", getDispatcher()->getNameSpace(), "CIM_InstMethodCall", properties);
    properties.emplace("MethodParameters", CimValue(getMethodParameters(methodName, parameters)));
    properties.emplace("ReturnValue", CimValue(returnValue, cim::adap::STRING));
    properties.emplace("PreCall", CimValue(preCall, cim::adap::BOOLEAN));
    auto instance = std::make_unique<cim::adap::CimInstance>(path, properties);
    env::Trace::traceDebugFormat("%s - returning InstMethodCall object: %s", fl.name(), instance->toStr("").c_str());
    return instance;
}

} // namespace cim::prov::smi13::dod::jobcontrol
