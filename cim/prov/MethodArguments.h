#ifndef CIM_PROV_METHODARGUMENTS_H
#define CIM_PROV_METHODARGUMENTS_H

// What a class says of the arguments of each of its extrinsic methods, and the check of a request
// against it. A required parameter left out or NULL, one value where an array is due, an array
// (empty or not) where one value is due, or a value of a type the parameter cannot be read from
// does not fit. Each method reads its arguments by its own rules and answers what it finds wrong
// with them its own way, in its own order, whatever that answer is; the declaration is the net
// under those rules (the dispatcher runs it, ProviderFacade::executeMethod): what does not fit is
// answered the way the method answers an invalid parameter only where the method's own steps would
// take it to the card to change something. A declaration says what the method reads: a parameter
// read as text whatever its CIM type is declared ANY_TYPE, one read in either shape (or not read)
// Shape::EITHER. Nothing but a value's presence, type and shape is looked at here, and a NULL value
// of a parameter the method may go without fits.
//
// Rows are static data of the provider's source, borrowed for the provider's life.
// Threads: constants and pure functions; safe from any thread.

#include "cim/adap/CimPropertyMap.h"
#include "cim/adap/CimValue.h"

#include <cstddef>
#include <optional>
#include <string>

namespace cim::prov::kit {

// A view of a static array of rows.
template <typename Row>
struct Rows {
    const Row* first;
    std::size_t count;
    const Row* begin() const { return first; }
    const Row* end() const { return first + count; }
};
template <typename Row, std::size_t N>
Rows<Row> rows(const Row (&array)[N]) {
    return Rows<Row>{array, N};
}

// How a parameter must be given.
enum class Presence {
    OPTIONAL,  // may be left out; a NULL value reaches the method, which reads it by its rule
    REQUIRED,  // left out or NULL, or an array without elements: refused
    NAMED,     // left out: refused; a NULL value reaches the method, which reads it by its rule
};

// One value, or an array of values (an empty array included); or either, for a parameter whose
// method reads it in any shape, or only its presence.
enum class Shape { ONE, ARRAY, EITHER };

// The declared type of a parameter whose method reads the text of any value, whatever its type.
inline constexpr cim::adap::CimValueType ANY_TYPE = cim::adap::NUL;

// One parameter: its name (exactly as the method looks it up), its declared type (of each element,
// for an array), its shape and whether it must be given.
struct ParameterRow {
    const char* name;
    cim::adap::CimValueType type;
    Shape shape;
    Presence presence;
};

// The return codes (UINT32 texts) a method answers for refused arguments; a null code fails the
// request with CIM status 4 (CIM_ERR_INVALID_PARAMETER) instead, for a method whose rules name none.
struct ArgumentAnswers {
    const char* missing;    // a required parameter left out, NULL, or an empty array
    const char* misshapen;  // a value of the wrong shape or type
};
// The one code a method answers for every refused argument; and a pair of codes.
constexpr ArgumentAnswers answering(const char* code) { return ArgumentAnswers{code, code}; }
constexpr ArgumentAnswers answering(const char* missing, const char* misshapen) {
    return ArgumentAnswers{missing, misshapen};
}
// CIM status 4 for every refused argument.
inline constexpr ArgumentAnswers INVALID_PARAMETER_STATUS{nullptr, nullptr};

// What a method takes: its parameters, and how it answers refused arguments.
struct Arguments {
    Rows<ParameterRow> parameters;
    ArgumentAnswers answers;
};
template <std::size_t N>
Arguments arguments(const ParameterRow (&parameters)[N], ArgumentAnswers answers) {
    return Arguments{Rows<ParameterRow>{parameters, N}, answers};
}
// A method that takes no parameter: nothing to check (what it does with arguments sent anyway is
// its own rule).
inline Arguments noArguments() { return Arguments{Rows<ParameterRow>{nullptr, 0}, INVALID_PARAMETER_STATUS}; }

// One extrinsic method of a class: its lower-case name and what it takes.
struct MethodSignature {
    const char* name;
    Arguments arguments;
};

// Whether a value of CIM type `given` can be read as a value of the declared type: the same type;
// a text (STRING, CHARS), the form a client without type information sends, read by the method's
// rule as any type but an embedded instance; any integer as another integer; an integer or a real
// as a real. Any type but an embedded instance reads as ANY_TYPE.
bool readableAs(cim::adap::CimValueType given, cim::adap::CimValueType declared);

// The signature of `methodName` (compared in lower case) among `signatures`; null when the class
// declares none by that name.
const MethodSignature* signatureOf(Rows<MethodSignature> signatures, const std::string& methodName);

// The first parameter, in row order, that `in` does not give as `arguments` declares it, and how:
// left out, NULL or an empty required array (`missing`), or of the wrong shape or type; names the
// rows do not know are left to the method. Nothing when every parameter fits. Traces nothing.
struct Refusal {
    const char* parameter;  // the row's name
    std::string fault;      // "not found", "is Null", "is an empty array" (a required array),
                            // "is an array", "is not an array" or "is not of type <type>"
    bool missing;           // left out, NULL or an empty required array
    ArgumentAnswers answers;
};
std::optional<Refusal> refusalOf(const Arguments& arguments, const cim::adap::CimPropertyMap& in);

// The answer to `refusal`, after a DEBUG trace "<step>: Parameter <name> <fault>" (the value itself
// is never traced: it may be a secret): the method's code for a missing or a misshapen argument.
// Throws cim::adap::CimException code 4 (CIM_ERR_INVALID_PARAMETER) 'Invalid parameter "<name>":
// <fault>' where the method names no code.
cim::adap::CimValue answerRefusal(const Refusal& refusal, const char* step);

// refusalOf, answered at once by answerRefusal: for a step whose own rules refuse what does not fit
// the declaration before anything else.
std::optional<cim::adap::CimValue> refusedArguments(const Arguments& arguments, const cim::adap::CimPropertyMap& in,
                                                    const char* step);

} // namespace cim::prov::kit

#endif // CIM_PROV_METHODARGUMENTS_H
