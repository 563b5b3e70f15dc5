#include "cim/prov/MethodArguments.h"

#include "cim/adap/CimException.h"
#include "cim/adap/CimText.h"
#include "env/Trace.h"

namespace cim::prov::kit {

using cim::adap::CimValue;
using cim::adap::CimValueType;

namespace {

bool isText(CimValueType type) { return type == cim::adap::STRING || type == cim::adap::CHARS; }

bool isInteger(CimValueType type) { return type >= cim::adap::UINT8 && type <= cim::adap::SINT64; }

bool isReal(CimValueType type) { return type == cim::adap::REAL32 || type == cim::adap::REAL64; }

const char* typeName(CimValueType type) {
    return type >= 0 && type < cim::adap::VALUE_TYPE_COUNT ? cim::adap::ValueTypeStrings[type] : "unknown";
}

// What is wrong with one argument, and its words in the trace and the refusal's message.
enum class Fault { NONE, MISSING, NULL_VALUE, EMPTY, ARRAY, NOT_ARRAY, TYPE };
const char* const FAULT_WORDS[] = {"",         "not found",       "is Null", "is an empty array",
                                   "is an array", "is not an array", "is not of type "};

// The fault of `value` for `row`. A NULL value fits unless the parameter is required, and so does
// an empty array: a required array is due at least one element.
Fault faultOf(const ParameterRow& row, const CimValue& value) {
    bool const required = row.presence == Presence::REQUIRED;
    if (value.isNul())
        return required ? Fault::NULL_VALUE : Fault::NONE;
    if (value.isEmbeddedInstance())
        return row.type == cim::adap::INSTANCE && row.shape == Shape::ONE ? Fault::NONE : Fault::TYPE;
    bool const array = value.isCollection();
    if (row.shape == Shape::EITHER)
        return readableAs(value.getType(), row.type) ? Fault::NONE : Fault::TYPE;
    if (row.shape == Shape::ONE && array)
        return Fault::ARRAY;
    if (row.shape == Shape::ARRAY && !array)
        return Fault::NOT_ARRAY;
    if (!readableAs(value.getType(), row.type))
        return Fault::TYPE;
    return required && array && value.valueCollection().empty() ? Fault::EMPTY : Fault::NONE;
}

} // namespace

bool readableAs(CimValueType given, CimValueType declared) {
    if (given == cim::adap::INSTANCE || declared == cim::adap::INSTANCE)
        return given == declared;
    if (given == declared || declared == ANY_TYPE || isText(given))
        return true;
    if (isInteger(declared))
        return isInteger(given);
    if (isReal(declared))
        return isInteger(given) || isReal(given);
    return false;
}

const MethodSignature* signatureOf(Rows<MethodSignature> signatures, const std::string& methodName) {
    std::string const lower = cim::adap::toLowerAscii(methodName);
    for (MethodSignature const& signature : signatures)
        if (lower == signature.name)
            return &signature;
    return nullptr;
}

std::optional<Refusal> refusalOf(const Arguments& arguments, const cim::adap::CimPropertyMap& in) {
    for (ParameterRow const& row : arguments.parameters) {
        auto const found = in.find(row.name);
        Fault fault = Fault::NONE;
        if (found == in.end())
            fault = row.presence == Presence::OPTIONAL ? Fault::NONE : Fault::MISSING;
        else
            fault = faultOf(row, found->second);
        if (fault == Fault::NONE)
            continue;
        std::string words =
            std::string(FAULT_WORDS[static_cast<int>(fault)]) + (fault == Fault::TYPE ? typeName(row.type) : "");
        bool const missing = fault == Fault::MISSING || fault == Fault::NULL_VALUE || fault == Fault::EMPTY;
        return Refusal{row.name, std::move(words), missing, arguments.answers};
    }
    return std::nullopt;
}

CimValue answerRefusal(const Refusal& refusal, const char* step) {
    env::Trace::traceDebugFormat("%s: Parameter %s %s", step, refusal.parameter, refusal.fault.c_str());
    const char* answer = refusal.missing ? refusal.answers.missing : refusal.answers.misshapen;
    if (answer == nullptr)
        throw cim::adap::CimException(step, cim::adap::CIM_STATUS_INVALID_PARAMETER,
                                      std::string("Invalid parameter \"") + refusal.parameter + "\": " + refusal.fault,
                                      __LINE__, __FILE__);
    return CimValue(answer, cim::adap::UINT32);
}

std::optional<CimValue> refusedArguments(const Arguments& arguments, const cim::adap::CimPropertyMap& in,
                                         const char* step) {
    std::optional<Refusal> const refusal = refusalOf(arguments, in);
    if (!refusal)
        return std::nullopt;
    return answerRefusal(*refusal, step);
}

} // namespace cim::prov::kit
