#include "cim/prov/ProviderKit.h"

#include "cim/adap/CimCatch.h"
#include "cim/adap/CimException.h"
#include "cim/prov/ProviderFacade.h"
#include "env/Constants.h"
#include "env/System.h"
#include "fwk/dtype/RepositoryObject.h"

#include <cstring>

namespace cim::prov::kit {

using cim::adap::CimException;
using cim::adap::CimValue;

namespace {

void traceAt(env::TraceLevel level, const char* format, const char* name, const char* text) {
    switch (level) {
    case env::TRACE_ERROR:
        env::Trace::traceErrorFormat(format, name, text);
        break;
    case env::TRACE_WARN:
        env::Trace::traceWarnFormat(format, name, text);
        break;
    case env::TRACE_INFO:
        env::Trace::traceInfoFormat(format, name, text);
        break;
    case env::TRACE_DEBUG:
        env::Trace::traceDebugFormat(format, name, text);
        break;
    default:
        env::Trace::traceVerboseFormat(format, name, text);
        break;
    }
}

// A text call (no format expansion, no function name) at `level`.
void traceText(env::TraceLevel level, const char* text) {
    switch (level) {
    case env::TRACE_ERROR:
        env::Trace::traceError(text, "", env::INTERNAL);
        break;
    case env::TRACE_WARN:
        env::Trace::traceWarn(text, "", env::INTERNAL);
        break;
    case env::TRACE_INFO:
        env::Trace::traceInfo(text, "", env::INTERNAL);
        break;
    case env::TRACE_DEBUG:
        env::Trace::traceDebug(text, "", env::INTERNAL);
        break;
    default:
        env::Trace::traceVerbose(text, "", env::INTERNAL);
        break;
    }
}

} // namespace

// ---- keys ----

std::string KeyCodec::format(const std::string& head, const std::string& tail) const {
    switch (form) {
    case KeyForm::BEFORE_SUFFIX:
    case KeyForm::SUFFIX_REMOVED:
        return head + suffix;
    case KeyForm::AFTER_PREFIX:
        return std::string(suffix) + "_" + head;
    case KeyForm::AFTER_MARKER:
        return suffix + head;
    case KeyForm::FIRST_UNDERSCORE:
    case KeyForm::LAST_UNDERSCORE:
        return head + "_" + tail;
    case KeyForm::WHOLE:
    case KeyForm::TEXT:
        break;
    }
    return head;
}

std::optional<ParsedKey> KeyCodec::split(const std::string& text) const {
    if (form == KeyForm::TEXT)
        return ParsedKey{text, std::string()};
    if (text.empty())
        return std::nullopt;
    std::string::size_type at = std::string::npos;
    switch (form) {
    case KeyForm::WHOLE:
    case KeyForm::TEXT:
        return ParsedKey{text, std::string()};
    case KeyForm::AFTER_PREFIX:
        at = text.find('_');
        return ParsedKey{at == std::string::npos ? text : text.substr(at + 1), std::string()};
    case KeyForm::BEFORE_SUFFIX:
        at = text.find(suffix);
        if (at == std::string::npos)
            return std::nullopt;
        return ParsedKey{text.substr(0, at), std::string()};
    case KeyForm::SUFFIX_REMOVED:
        at = text.find(suffix);
        if (at == std::string::npos)
            return std::nullopt;
        return ParsedKey{std::string(text).erase(at, std::char_traits<char>::length(suffix)), std::string()};
    case KeyForm::AFTER_MARKER: {
        at = text.find(suffix);
        std::string::size_type const head = at == std::string::npos ? at : at + std::strlen(suffix);
        if (head == std::string::npos || head == text.size())
            return std::nullopt;
        return ParsedKey{text.substr(head), std::string()};
    }
    case KeyForm::FIRST_UNDERSCORE:
        at = text.find('_');
        break;
    case KeyForm::LAST_UNDERSCORE:
        at = text.rfind('_');
        break;
    }
    if (at == std::string::npos)
        return std::nullopt;
    return ParsedKey{text.substr(0, at), text.substr(at + 1)};
}

std::optional<ParsedKey> KeyCodec::parse(const cim::adap::CimObjectPath& path, const char* context) const {
    std::string const scopeText = scope != nullptr ? path.getKey(scope).getValue() : std::string();
    CimValue const value = path.getKey(property);
    std::optional<ParsedKey> key;
    if (!value.isNul())
        key = split(value.getValue());
    else if (refusal.absent == AbsentKey::FAILS)
        value.getValue();  // throws, as the class's own unchecked read did
    else if (refusal.absent == AbsentKey::EMPTY_TEXT)
        key = split(std::string());
    if (key)
        key->scope = scopeText;
    if (key || refusal.trace == nullptr)
        return key;
    if (refusal.bare)
        traceText(refusal.level, refusal.trace);
    else if (refusal.withPath)
        traceAt(refusal.level, "%s: %s", context, (std::string(refusal.trace) + " (" + path.toStr(false) + ")").c_str());
    else
        traceAt(refusal.level, "%s: %s", context, refusal.trace);
    return key;
}

ObjectList KeyCodec::refused() const {
    return refusal.noList ? nullptr : std::make_unique<fwk::rep::RepositoryObjectList>();
}

// ---- properties ----

Value Value::list(std::vector<std::string> texts) {
    Value value;
    value.m_Texts = std::move(texts);
    value.m_Present = true;
    value.m_List = true;
    return value;
}

Value Value::built(CimValue built) {
    Value value;
    value.m_Present = true;
    value.m_Built = std::move(built);
    return value;
}

CimValue Value::toCim(cim::adap::CimValueType type) const& {
    if (m_Built)
        return *m_Built;
    if (m_List)
        return m_Texts.empty() ? CimValue() : CimValue(m_Texts, type);
    return CimValue(m_Text, type);
}

CimValue Value::toCim(cim::adap::CimValueType type) && {
    if (m_Built)
        return std::move(*m_Built);
    if (m_List)
        return m_Texts.empty() ? CimValue() : CimValue(std::move(m_Texts), type);
    return CimValue(std::move(m_Text), type);
}

std::string creationClassName(const char* classWord) { return env::VENDOR_STRING + UNDERSCORE + classWord; }

std::string stepName(const char* providerName, const char* operation) {
    return std::string(providerName) + "::" + operation;
}

// ---- methods ----

CimValue returnCode(const std::string& code) { return CimValue(code, cim::adap::UINT32); }

const CimValue* requiredParameter(const cim::adap::CimPropertyMap& inArgs, const char* name, const char* step) {
    auto const found = inArgs.find(name);
    if (found == inArgs.end()) {
        env::Trace::traceDebugFormat("%s: Parameter %s not found", step, name);
        return nullptr;
    }
    if (found->second.isNul()) {
        env::Trace::traceDebugFormat("%s: Parameter %s is Null", step, name);
        return nullptr;
    }
    return &found->second;
}

void raiseCaughtAsCim(const char* step, const char* cimFormat) {
    try {
        throw;
    } catch (CimException& e) {
        traceAt(env::TRACE_ERROR, cimFormat, step, e.toStr().c_str());
        throw;
    } catch (env::QelaException& e) {
        env::Trace::traceErrorFormat("%s: caught QelaException: %s", step, e.toStr().c_str());
        throw CimException(e.getErrorCode(), e);
    } catch (...) {
        env::Trace::traceErrorFormat("%s: caught unexpected exception", step);
        throw CimException(step, cim::adap::CIM_STATUS_FAILED, cim::adap::UNEXPECTED_SYSTEM_EXCEPTION, __LINE__,
                           __FILE__);
    }
}

void raiseCaughtQelaAsCim(const char* step) { raiseCaughtAsCim(step, "%s: caught QelaException: %s"); }

CimValue runStep(const char* name, const FailurePolicy& policy, const std::function<CimValue()>& body) {
    if (!policy.catches)
        return body();
    if (policy.oneText != nullptr || policy.traceCaught != nullptr) {
        try {
            return body();
        } catch (...) {
            if (policy.traceCaught != nullptr)
                policy.traceCaught(name);  // re-throws what the class does not answer
            else
                traceText(policy.cimLevel, policy.oneText);
            return returnCode(policy.answer);
        }
    }
    try {
        return body();
    } catch (CimException& e) {
        traceAt(policy.cimLevel, "%s: caught CimException: %s", name, e.toStr().c_str());
        if (policy.answer != nullptr)
            return returnCode(policy.answer);
        throw CimException(name, e.getErrorCode(), e.getErrorString(), __LINE__, __FILE__);
    } catch (env::QelaException& e) {
        traceAt(policy.qelaLevel, "%s: caught QelaException: %s", name, e.toStr().c_str());
        if (policy.answer != nullptr)
            return returnCode(policy.answer);
        if (policy.keepCause)
            throw CimException(e.getErrorCode(), e);
        throw CimException(name, e.getErrorCode(), e.getErrorString(), __LINE__, __FILE__);
    } catch (...) {
        if (policy.otherText == nullptr)
            throw;
        traceAt(policy.otherLevel, "%s: caught unexpected exception%s", name, "");  // one format for all levels
        throw CimException(name, cim::adap::CIM_STATUS_FAILED, policy.otherText, __LINE__, __FILE__);
    }
}

// ---- indications ----

namespace {

thread_local int t_BuildingIndications = 0;

// Marks the calling thread as building an indication for as long as it lives.
class BuildingIndication {
public:
    BuildingIndication() { ++t_BuildingIndications; }
    ~BuildingIndication() { --t_BuildingIndications; }
    BuildingIndication(const BuildingIndication&) = delete;
    BuildingIndication& operator=(const BuildingIndication&) = delete;
};

} // namespace

bool buildingIndication() { return t_BuildingIndications > 0; }

void LifecycleHooks::registerAsListener() {
    env::FunctionLogger fl(stepName(m_Row.providerName, "registerAsListener"));
    if (m_Row.type != nullptr)
        registerForType(m_Row.type->name(), m_Row.description);
    for (ListenedType const& more : m_Row.moreTypes)
        registerForType(more.type->name(), more.description);
}

void LifecycleHooks::populateIndicationEvent(fwk::dtype::OID oid, cim::adap::CimObjectPath& path,
                                             cim::adap::CimPropertyMap& properties, std::string& idText) {
    env::FunctionLogger fl(stepName(m_Row.providerName, "populateIndicationEvent"));
    RequestScope scope;
    BuildingIndication building;
    fwk::dtype::RepositoryObject* object = fwk::rep::RepositoryQueryIntf::getInstance(oid, true);
    if (object == nullptr) {
        env::Trace::traceErrorFormat("%s -  repository object is null", fl.name());
        throw CimException(fl.name(), cim::adap::CIM_STATUS_FAILED, "repository object is null", __LINE__, __FILE__);
    }
    if (m_Row.concerns && !m_Row.concerns(object)) {
        // The path stays without class name: nothing is sent.
        if (m_Row.skipped != nullptr)
            env::Trace::traceDebugFormat("%s - %s", fl.name(), m_Row.skipped);
        return;
    }
    m_Instances.populateKeyAttributes(properties, object);
    if (m_Row.noKeys != nullptr && properties.empty()) {
        // A text call: the class's message is written as it stands, "%s" included.
        env::Trace::traceWarn(std::string("%s - ") + m_Row.noKeys, fl.name(), env::INTERNAL);
        return;
    }
    env::Trace::traceDebugFormat("%s - Populated Key Attributes", fl.name());
    path = cim::adap::CimObjectPath(env::System::getHostName(), m_Instances.getDispatcher()->getNameSpace(),
                                    m_Instances.getCreationClassName(), properties);
    m_Instances.populateNonKeyAttributes(properties, object);
    env::Trace::traceDebugFormat("%s - Populated Non Key Attributes", fl.name());
    idText = m_Row.idText(object, fl.name());
    env::Trace::traceDebugFormat("%s - SAS Address: %s", fl.name(), idText.c_str());
}

void LifecycleHooks::populateIndicationChangeEvent(fwk::dtype::RepositoryObject* previous,
                                                   cim::adap::CimPropertyMap& properties) {
    env::FunctionLogger fl(stepName(m_Row.providerName, "populateIndicationChangeEvent"));
    RequestScope scope;
    BuildingIndication building;
    // An empty map sends nothing.
    if (m_Row.concerns && !m_Row.concerns(previous))
        return;
    m_Instances.populateNonKeyAttributes(properties, previous);
}

} // namespace cim::prov::kit
