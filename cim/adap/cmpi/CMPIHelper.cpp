/*
 * Translates between the CIM server's CMPI objects and the provider's own model, in which a value
 * is a text with a type tag. Towards the provider, paths, instances and arguments are read entry
 * by entry through their function tables and their values pass through GetCimValue. Towards the
 * server, objects are made through the broker and their values pass through GetCMPIData; a REF
 * value leads back into the path conversion and an INSTANCE value into the instance conversion, so
 * these functions are recursive. The result functions near the end convert what a provider
 * produced and hand it to a CMPIResult. The functions share no changing state. A key or property
 * that the server refuses is traced and left out, while a missing input or an object the broker
 * cannot make ends the conversion with an exception.
 */
#include "cim/adap/cmpi/CMPIHelper.h"

#include "cim/adap/CimCatch.h"
#include "cim/adap/CimException.h"
#include "cim/adap/CimText.h"
#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/System.h"
#include "env/Trace.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <exception>
#include <optional>
#include <set>
#include <sstream>

namespace cim::adap::cmpi {

namespace {

// Stands in for a null pointer wherever characters are returned, so that a caller can build a
// std::string from the result without testing it. It has static storage, so the pointer stays
// valid.
const char EMPTY_TEXT[] = "";

// Formats in up to two passes: the first tries a stack buffer and learns the full length, the
// second runs only when that buffer was too small.
std::string vformat(const char* format, va_list args) {
    va_list copy;
    // vsnprintf uses up the list it is given, so the first pass works on a copy and leaves `args`
    // unread for a second pass.
    va_copy(copy, args);
    char small[128];
    int const n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    // A negative count is a formatting error, not a length; it must be caught before the casts to
    // an unsigned size below, where it would become a huge number.
    if (n < 0)
        return std::string();
    // The count leaves out the terminating zero, hence the strict comparison: 127 characters fit
    // into the 128 bytes, while 128 characters take the second pass.
    if (static_cast<std::size_t>(n) < sizeof small)
        return std::string(small, static_cast<std::size_t>(n));
    // One character more than the text, because vsnprintf writes a terminating zero too; the
    // resize afterwards drops it again. For 128 characters the string is 129 long during the call
    // and 128 at the end.
    std::string text(static_cast<std::size_t>(n) + 1, '\0');
    std::vsnprintf(&text[0], text.size(), format, args);
    text.resize(static_cast<std::size_t>(n));
    return text;
}

// Reports success through a status pointer that may be null, as the callers of GetCMPIData may
// pass none.
void ok(CMPIStatus* status) {
    if (status != nullptr)
        *status = CMPIStatus{CMPI_RC_OK, nullptr};
}

// Expects an element type: the array bit has to be masked off first, since an array type matches
// no case and gives NUL. It is not the full inverse of TYPE_TABLE, because CMPI_instance,
// CMPI_enumeration and CMPI_ptr also end as NUL here.
CimValueType cimTypeOf(CMPIType type) {
    switch (type) {
    case CMPI_boolean: return BOOLEAN;
    case CMPI_char16: return CHAR16;
    case CMPI_real32: return REAL32;
    case CMPI_real64: return REAL64;
    case CMPI_uint8: return UINT8;
    case CMPI_uint16: return UINT16;
    case CMPI_uint32: return UINT32;
    case CMPI_uint64: return UINT64;
    case CMPI_sint8: return SINT8;
    case CMPI_sint16: return SINT16;
    case CMPI_sint32: return SINT32;
    case CMPI_sint64: return SINT64;
    case CMPI_string: return STRING;
    case CMPI_chars: return CHARS;
    case CMPI_dateTime: return DATETIME;
    case CMPI_filter: return FILTER;
    case CMPI_ref: return REF;
    default: return NUL;
    }
}

// The CMPI type of each CimValueType code, indexed by code.
constexpr CMPIType TYPE_TABLE[VALUE_TYPE_COUNT] = {
    CMPI_null,     CMPI_string,  CMPI_ref,      CMPI_uint8,       CMPI_sint8,    CMPI_uint16,
    CMPI_sint16,   CMPI_uint32,  CMPI_sint32,   CMPI_uint64,      CMPI_sint64,   CMPI_real32,
    CMPI_real64,   CMPI_dateTime, CMPI_filter,  CMPI_boolean,     CMPI_enumeration,
    CMPI_instance, CMPI_chars,   CMPI_char16,   CMPI_ptr};

// The cast to unsigned char is needed because toupper is undefined for negative values, which a
// plain char can hold for bytes above 127.
std::string upperAscii(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Reads the message with a status of its own, so that fetching the text cannot overwrite the
// failure being reported. A status without a message gives an empty text.
std::string messageText(const CMPIStatus& status) {
    CMPIStatus local{CMPI_RC_OK, nullptr};
    return CMPIHelper::VantrelGetCharsPtr(status.msg, &local);
}

// Runs a conversion's body inside the common exception boundary. The body is a lambda, so a
// `return` in it leaves only the body, and its returns must agree on one type, which becomes the
// result type of the whole call.
template <typename Body>
auto guarded(const char* name, CimExceptionStep step, Body&& body) -> decltype(body()) {
    return cimBoundary(QVK_CALL_SITE(name), step, std::forward<Body>(body));
}

// Declared ahead because the instance conversion calls it before its definition, which stands in a
// later block of the same unnamed namespace.
void setPropertiesFromMap(CMPIInstance* cmpiInstance, const CimPropertyMap& props, const char** properties,
                          const CMPIBroker* broker, std::vector<const std::string*>* set);

// Reads a leading number and ignores what follows it: "1.5x" gives 1.5. Empty text, text that
// starts with no number, and a number outside the type's range make the extraction fail and give
// 0, not an exception.
template <typename Number>
Number readNumber(const std::string& text) {
    std::istringstream in(text);
    Number n = 0;
    if (!(in >> n))
        return 0;
    return n;
}

} // namespace

// Returns the number of characters really stored, unlike snprintf, which returns the length the
// full text would have had. A text of 10 characters into a buffer of 8 stores 7 and the
// terminating zero, and returns 7, so the result can be used as an offset into the buffer.
int SNPrintf(char* buffer, unsigned int size, const char* format, ...) {
    // With no room even for a terminating zero nothing is written, so the buffer cannot be taken
    // for a string in this case.
    if (buffer == nullptr || size == 0)
        return 0;
    va_list args;
    va_start(args, format);
    int const n = std::vsnprintf(buffer, size, format, args);
    va_end(args);
    // After a formatting error the buffer's content is not defined; ending it at the first
    // character leaves callers a valid empty string.
    if (n < 0) {
        buffer[0] = '\0';
        return 0;
    }
    return static_cast<unsigned int>(n) < size ? n : static_cast<int>(size - 1);
}

// The variant without a length limit: vformat takes as much memory as the text needs, so nothing
// is cut off.
std::string formatText(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = vformat(format, args);
    va_end(args);
    return text;
}

// ---------------------------------------------------------------- single values

const char* CMPIHelper::VantrelGetCharsPtr(const CMPIString* string, CMPIStatus* status) {
    // A null string is an ordinary case here (a path without a host, a status without a message).
    // It returns before the status is touched, so the caller's status keeps what it held.
    if (string == nullptr || string->ft == nullptr)
        return EMPTY_TEXT;
    CMPIStatus local{CMPI_RC_OK, nullptr};
    // The local status replaces one the caller did not pass, so that the outcome can be tested in
    // either case.
    const char* chars = string->ft->getCharPtr(string, status != nullptr ? status : &local);
    CMPIStatus const& st = status != nullptr ? *status : local;
    // A non-null result points into the server's string object and is valid only while that object
    // lives; callers that need the text longer copy it into a std::string.
    if (chars == nullptr || st.rc != CMPI_RC_OK)
        return EMPTY_TEXT;
    return chars;
}

// Converts a single value or a whole array. An array becomes one CimValue that collects the
// element texts under one type: a uint16 array of 3, null and 7 becomes "3", "" and "7" as UINT16.
// An array with no elements leaves the value without a type, which
// ConvertCmpiArgsToMethodParameters makes up for.
CimValue CMPIHelper::GetCimValue(CMPIData data) {
    return guarded("GetCimValue", CimExceptionStep::CONVERT, [&]() {
        // The state is a set of flags and is tested before the type, since the union of a null
        // value holds nothing that may be read.
        if ((data.state & CMPI_nullValue) != 0)
            return CimValue();
        if ((data.type & CMPI_ARRAY) == 0)
            return GetCimValue_2(data);
        CimValue value;
        CMPIArray const* array = data.value.array;
        if (array == nullptr)
            return value;
        CMPIStatus status{CMPI_RC_OK, nullptr};
        CMPICount const count = array->ft->getSize(array, &status);
        for (CMPICount i = 0; i < count; ++i) {
            CMPIData element = array->ft->getElementAt(array, i, &status);
            // Elements read before the failure stay in the result; the rest of the array is not
            // tried.
            if (status.rc != CMPI_RC_OK) {
                env::Trace::traceErrorFormat("%s: CMGetArrayElementAt failed with %d", "GetCimValue",
                                             static_cast<int>(status.rc));
                break;
            }
            if ((element.state & CMPI_nullValue) != 0) {
                // A null element keeps its place with an empty text; its pointer is not read.
                CimValueType const type = cimTypeOf(static_cast<CMPIType>(data.type & ~CMPI_ARRAY));
                // The type comes from the array, not from the null element: with the array bit
                // removed, a uint16 array gives UINT16. Keeping the place means that the elements
                // after it keep their index.
                CimValue const text(std::string(), type);
                value.addValue(text.getValue(), type);
                continue;
            }
            CimValue const one = GetCimValue_2(element);
            value.addValue(one.getValue(), one.getType());
        }
        return value;
    });
}

// Turns one value into its text form. The type is compared as a whole, so it must carry no array
// bit. Small integers are widened before formatting so that they print as numbers: a uint8 of 65
// becomes "65", not "A".
CimValue CMPIHelper::GetCimValue_2(CMPIData data) {
    return guarded("GetCimValue_2", CimExceptionStep::CONVERT, [&]() {
        CMPIStatus status{CMPI_RC_OK, nullptr};
        CMPIValue const& v = data.value;
        switch (data.type) {
        case CMPI_boolean: return CimValue(v.boolean != 0 ? BOOLEAN_TRUE : BOOLEAN_FALSE, BOOLEAN);
        // A character travels as its code in decimal, 65 for a capital A; GetCMPIData_2 reads it
        // back as a number, so both sides have to keep this form.
        case CMPI_char16: return CimValue(formatText("%u", static_cast<unsigned>(v.char16)), CHAR16);
        // Six digits follow the decimal point, here and for REAL64: 1.5 becomes "1.500000", which
        // readNumber turns back into 1.5.
        case CMPI_real32: return CimValue(formatText("%f", static_cast<double>(v.real32)), REAL32);
        case CMPI_real64: return CimValue(formatText("%lf", v.real64), REAL64);
        case CMPI_uint8: return CimValue(formatText("%u", static_cast<unsigned>(v.uint8)), UINT8);
        case CMPI_uint16: return CimValue(formatText("%u", static_cast<unsigned>(v.uint16)), UINT16);
        case CMPI_uint32:
            return CimValue(formatText("%lu", static_cast<unsigned long>(v.uint32)), UINT32);
        case CMPI_uint64: return CimValue(env::System::unsignedLongLongToString(v.uint64), UINT64);
        case CMPI_sint8: return CimValue(formatText("%d", static_cast<int>(v.sint8)), SINT8);
        case CMPI_sint16: return CimValue(formatText("%d", static_cast<int>(v.sint16)), SINT16);
        case CMPI_sint32: return CimValue(formatText("%ld", static_cast<long>(v.sint32)), SINT32);
        case CMPI_sint64: return CimValue(env::System::longLongToString(v.sint64), SINT64);
        case CMPI_string: return CimValue(VantrelGetCharsPtr(v.string, &status), STRING);
        case CMPI_chars: return CimValue(v.chars != nullptr ? v.chars : "", CHARS);
        // Date-times, filters and references are asked for their own string form. When the pointer
        // is null the text is null as well, and VantrelGetCharsPtr turns it into an empty one, so
        // the value keeps its type with no characters.
        case CMPI_dateTime: {
            CMPIString* text = v.dateTime != nullptr
                                   ? v.dateTime->ft->getStringFormat(v.dateTime, &status)
                                   : nullptr;
            return CimValue(VantrelGetCharsPtr(text, &status), DATETIME);
        }
        case CMPI_filter: {
            auto const* exp = static_cast<CMPISelectExp const*>(v.filter);
            CMPIString* text = exp != nullptr ? exp->ft->getString(exp, &status) : nullptr;
            return CimValue(VantrelGetCharsPtr(text, &status), FILTER);
        }
        case CMPI_ref: {
            CMPIString* text = v.ref != nullptr ? v.ref->ft->toString(v.ref, &status) : nullptr;
            // A reference is kept as the text of its path; GetCMPIData_2 builds a CimObjectPath
            // from such a text when the value goes back to the server.
            return CimValue(CimObjectPath::backslashConvert(VantrelGetCharsPtr(text, &status)), REF);
        }
        // Types without a case, CMPI_instance among them, come out as NUL with an empty text, not
        // as an error.
        default: return CimValue(std::string(), NUL);
        }
    });
}

// For a collection this is the type of its elements, without the array bit. The range test keeps a
// code outside the table from reading past it and answers CMPI_null instead.
CMPIType CMPIHelper::ConvertVantrelTypeToCMPIType(const CimValue& value) {
    int const code = static_cast<int>(value.getType());
    return code >= 0 && code < VALUE_TYPE_COUNT ? TYPE_TABLE[code] : static_cast<CMPIType>(CMPI_null);
}

// Callers have to look at both the status and the type: a NUL value is a success whose data has
// the type CMPI_null, and must not be mistaken for something to set. Pointers in the returned data
// refer to objects made through the broker and are not the caller's to free.
CMPIData CMPIHelper::GetCMPIData(const CMPIBroker* broker, CMPIStatus* status,
                                 const CimValue& value) {
    return guarded("GetCMPIData", CimExceptionStep::CONVERT, [&]() {
        // Zeroing the structure gives the type CMPI_null, a good state and a null pointer, which
        // is just what a NUL value returns.
        CMPIData data{};
        if (value.isNul()) {
            ok(status);
            return data;
        }
        if (!value.isCollection())
            return GetCMPIData_2(broker, status, value);
        CMPIStatus local{CMPI_RC_OK, nullptr};
        std::vector<std::string> const& texts = value.valueCollection();
        CMPIType const elementType = ConvertVantrelTypeToCMPIType(value);
        CMPIType const arrayType = static_cast<CMPIType>(elementType | CMPI_ARRAY);
        // The broker wants the element type here, while the data that describes the result carries
        // the type with the array bit. Swapping the two would describe an array of arrays or a
        // single value.
        CMPIArray* array = broker->eft->newArray(broker, static_cast<CMPICount>(texts.size()),
                                                 elementType, &local);
        data.type = arrayType;
        data.value.array = array;
        if (local.rc != CMPI_RC_OK || array == nullptr) {
            env::Trace::traceErrorFormat("%s: CMNewArray failed with %d", "GetCMPIData",
                                         static_cast<int>(local.rc));
        } else {
            // The index of the text is the index in the new array, so an element that is passed
            // over leaves a null in its place and moves no other.
            for (std::size_t i = 0; i < texts.size(); ++i) {
                CimValue const one(texts[i], value.getType());
                CMPIData const element = GetCMPIData_2(broker, &local, one);
                if (element.type == CMPI_null)
                    continue;  // the element stays null, as the new array made it
                if (local.rc != CMPI_RC_OK) {
                    env::Trace::traceErrorFormat("%s: GetCMPIData_2 failed with %d", "GetCMPIData",
                                                 static_cast<int>(local.rc));
                    break;
                }
                // The element's own type goes along with the union, since it tells the server
                // which member to read.
                local = array->ft->setElementAt(array, static_cast<CMPICount>(i), &element.value,
                                                element.type);
                if (local.rc != CMPI_RC_OK) {
                    env::Trace::traceErrorFormat("%s: CMSetArrayElementAt failed with %d",
                                                 "GetCMPIData", static_cast<int>(local.rc));
                    break;
                }
            }
        }
        // After a `break` this is the failure that ended the loop, so callers that test the status
        // leave out the whole array instead of passing on one filled only in part.
        if (status != nullptr)
            *status = local;
        return data;
    });
}

// Converts one text by its type, the counterpart of GetCimValue_2. The status reports only what
// the broker calls say; the number cases leave it at success, and the path and instance
// conversions signal failure by an exception.
CMPIData CMPIHelper::GetCMPIData_2(const CMPIBroker* broker, CMPIStatus* status,
                                   const CimValue& value) {
    return guarded("GetCMPIData_2", CimExceptionStep::CONVERT, [&]() {
        CMPIData data{};
        CMPIStatus local{CMPI_RC_OK, nullptr};
        CMPIValue& v = data.value;
        switch (value.getType()) {
        case STRING:
            data.type = CMPI_string;
            v.string = broker->eft->newString(broker, value.text().c_str(), &local);
            break;
        case REF: {
            data.type = CMPI_ref;
            // The text is parsed into a path first, so a reference passes the same checks as any
            // other path: one without a namespace or a class throws instead of yielding a null
            // reference.
            CimObjectPath const path(value.text());
            v.ref = ConvertVantrelObjectPathToCmpiObjectPath(path, broker);
            break;
        }
        case UINT8:
            data.type = CMPI_uint8;
            // The parse is wider than the field and the cast keeps only the low bits, so the text
            // must lie within the type's range: a parsed 300 would be stored as 44. The other
            // 8-bit and 16-bit cases work alike.
            v.uint8 = static_cast<CMPIUint8>(env::System::stringToUnsignedInt(value.text()));
            break;
        case SINT8:
            data.type = CMPI_sint8;
            v.sint8 = static_cast<CMPISint8>(env::System::stringToInt(value.text()));
            break;
        case UINT16:
            data.type = CMPI_uint16;
            v.uint16 = static_cast<CMPIUint16>(env::System::stringToUnsignedInt(value.text()));
            break;
        case SINT16:
            data.type = CMPI_sint16;
            v.sint16 = static_cast<CMPISint16>(env::System::stringToInt(value.text()));
            break;
        case UINT32:
            data.type = CMPI_uint32;
            v.uint32 = env::System::stringToUnsignedInt(value.text());
            break;
        case SINT32:
            data.type = CMPI_sint32;
            v.sint32 = env::System::stringToInt(value.text());
            break;
        case UINT64:
            data.type = CMPI_uint64;
            v.uint64 = env::System::stringToUnsignedLongLong(value.text());
            break;
        case SINT64:
            data.type = CMPI_sint64;
            v.sint64 = env::System::stringToLongLong(value.text());
            break;
        case REAL32:
            data.type = CMPI_real32;
            v.real32 = readNumber<float>(value.text());
            break;
        case REAL64:
            data.type = CMPI_real64;
            v.real64 = readNumber<double>(value.text());
            break;
        case DATETIME:
            data.type = CMPI_dateTime;
            // The server parses the date-time text itself, so a text it does not accept shows up
            // in the status, not as an exception.
            v.dateTime = broker->eft->newDateTimeFromChars(broker, value.text().c_str(), &local);
            break;
        case BOOLEAN:
            data.type = CMPI_boolean;
            // Only the exact text of BOOLEAN_TRUE counts as true; any other text, an empty one or
            // one in different case included, is false.
            v.boolean = value.text() == BOOLEAN_TRUE ? 1 : 0;
            break;
        case INSTANCE:
            // The embedded instance is shared with the value: read, never freed here.
            data.type = CMPI_instance;
            // No property list is passed, so the embedded instance goes out whole, even when the
            // client asked for selected properties of the outer one. A null embedded instance
            // makes the conversion throw.
            v.inst = ConvertVantrelInstanceToCmpiInstance(value.getEmbeddedInstance(), nullptr, broker);
            break;
        case CHARS: {
            // The characters live in a server string of this request, as long as the data is used.
            data.type = CMPI_chars;
            CMPIString* text = broker->eft->newString(broker, value.text().c_str(), &local);
            // The cast only satisfies the member's type; the characters still belong to the
            // server's string and are for reading.
            v.chars = const_cast<char*>(VantrelGetCharsPtr(text, &local));
            break;
        }
        case CHAR16:
            data.type = CMPI_char16;
            v.char16 = static_cast<CMPIChar16>(env::System::stringToInt(value.text()));
            break;
        // Types without a case of their own, such as FILTER, end here. The type CMPI_null is the
        // signal by which callers leave the value out; the empty string only gives the union a
        // defined content.
        default:
            data.type = CMPI_null;
            v.string = broker->eft->newString(broker, "", &local);
            break;
        }
        if (status != nullptr)
            *status = local;
        return data;
    });
}

// ---------------------------------------------------------------- paths

std::unique_ptr<CimObjectPath> CMPIHelper::ConvertCmpiObjectPathToVantrelObjectPath(
    const CMPIObjectPath* cmpiPath) {
    char const* const name = "ConvertCmpiObjectPathToVantrelObjectPath";
    // A part the server does not have becomes an empty text, so a path without a host converts
    // like any other. The caller owns the result, which holds its own copies of the three texts.
    return guarded(name, CimExceptionStep::CONVERT, [&]() {
        QVK_VERIFY(cmpiPath != nullptr, name, "Input CMPIObjecPath is null");
        CMPIStatus status{CMPI_RC_OK, nullptr};
        std::string const host = VantrelGetCharsPtr(cmpiPath->ft->getHostname(cmpiPath, &status), &status);
        // The namespace goes through the same conversion as the text of a reference in
        // GetCimValue_2, so both sources give one spelling.
        std::string const nameSpace = CimObjectPath::backslashConvert(
            VantrelGetCharsPtr(cmpiPath->ft->getNameSpace(cmpiPath, &status), &status));
        std::string const className =
            VantrelGetCharsPtr(cmpiPath->ft->getClassName(cmpiPath, &status), &status);
        CimPropertyMap keys;
        GetKeysFromCmpiObjectPath(cmpiPath, keys);
        auto path = std::make_unique<CimObjectPath>(host, nameSpace, className, keys);
        // The test comes first because writing out the whole path costs time that is wasted while
        // debug tracing is off.
        if (env::Trace::isEnabled(env::TRACE_DEBUG))
            env::Trace::traceDebugFormat(" object path in cmpi helper is   %s",
                                         path->toStr(false).c_str());
        return path;
    });
}

// Adds the keys to the caller's map without clearing it.
void CMPIHelper::GetKeysFromCmpiObjectPath(const CMPIObjectPath* cmpiPath, CimPropertyMap& keys) {
    env::FunctionLogger fl("CMPIHelper::GetKeysFromCmpiObjectPath");
    guarded(fl.name(), CimExceptionStep::CONVERT, [&]() {
        QVK_VERIFY(cmpiPath != nullptr, fl.name(), "Input CMPIObjectPath is null");
        CMPIStatus status{CMPI_RC_OK, nullptr};
        CMPICount const count = cmpiPath->ft->getKeyCount(cmpiPath, &status);
        // When even the count cannot be read the map stays as it was and the caller is not told;
        // the path then simply has no keys from here.
        if (status.rc != CMPI_RC_OK)
            return;
        for (CMPICount i = 0; i < count; ++i) {
            CMPIString* keyName = nullptr;
            CMPIData const data = cmpiPath->ft->getKeyAt(cmpiPath, i, &keyName, &status);
            if (status.rc != CMPI_RC_OK) {
                env::Trace::traceErrorFormat("%s: Failed to access property #%u with RC = %d",
                                             fl.name(), i, static_cast<int>(status.rc));
                // One unreadable key does not cost the others: the next getKeyAt reports into the
                // status afresh.
                continue;
            }
            // A null key is dropped instead of entering the map as an empty value, so the path may
            // have fewer keys than the server counted.
            if ((data.state & CMPI_nullValue) != 0)
                continue;
            keys.emplace(VantrelGetCharsPtr(keyName, &status), GetCimValue(data));
        }
    });
}

// Strict about what makes a path usable and lenient about the rest: a missing broker, namespace or
// class, or a path the broker cannot make, throws, while a host or key that cannot be set is
// traced and the path returned without it. The path is the server's object and is not freed here.
CMPIObjectPath* CMPIHelper::ConvertVantrelObjectPathToCmpiObjectPath(const CimObjectPath& path,
                                                                     const CMPIBroker* broker) {
    char const* const name = "ConvertVantrelObjectPathToCmpiObjectPath";
    return guarded(name, CimExceptionStep::CONVERT, [&]() {
        if (broker == nullptr) {
            env::Trace::traceErrorFormat("%s: broker pointer is NULL", name);
            throw CimException(name, CIM_STATUS_FAILED, "Broker must be NON-NULL for conversion",
                               __LINE__, __FILE__);
        }
        std::string const& inside = path.nameSpace();
        if (inside.empty()) {
            // A namespace of no characters names no dispatcher of this provider.
            env::Trace::traceErrorFormat("%s: empty namespace for class %s", name,
                                         path.className().c_str());
            throw QVK_EXCEPTION(name, CIM_STATUS_FAILED, "Dispatcher not found: ", inside);
        }
        // Only the last part of the namespace is put in upper case, and the separator before it
        // becomes a slash: "root\abc" and "root/abc" both give "root/ABC", and "abc" alone gives
        // "ABC". Earlier parts, their separators included, stay as given.
        std::string::size_type const cut = inside.find_last_of("/\\");
        std::string const nameSpace =
            cut == std::string::npos
                ? upperAscii(inside)
                : inside.substr(0, cut) + "/" + upperAscii(inside.substr(cut + 1));
        std::string const& className = path.className();
        // Tested before the broker is asked, so that the failure names the missing class instead
        // of showing up as a path that could not be made.
        if (className.empty()) {
            env::Trace::traceErrorFormat("%s: ClassName (%s) and NameSpace (%s) are required!", name,
                                         className.c_str(), nameSpace.c_str());
            throw CimException(name, CIM_STATUS_FAILED,
                               "ClassName and NameSpace are required for delivery in CMPI",
                               __LINE__, __FILE__);
        }
        CMPIStatus status{CMPI_RC_OK, nullptr};
        CMPIObjectPath* out =
            broker->eft->newObjectPath(broker, nameSpace.c_str(), className.c_str(), &status);
        // The decision rests on the object, not on the status, which is only traced. An object
        // without a handle counts as no path, since the calls below work on it.
        if (out == nullptr || out->hdl == nullptr) {
            env::Trace::traceErrorFormat("%s: Unable to create new CMPIObjectPath. rc = %d", name,
                                         static_cast<int>(status.rc));
            throw CimException(name, CIM_STATUS_FAILED, "Broker returned NULL ObjectPath", __LINE__,
                               __FILE__);
        }
        std::string const& host = path.host();
        // The host is optional, so an empty one is not set at all, and the server's path keeps
        // whatever host it was made with.
        if (!host.empty()) {
            status = out->ft->setHostname(out, host.c_str());
            if (status.rc != CMPI_RC_OK)
                env::Trace::traceErrorFormat("%s: Unable to set hostname with rc = %d", name,
                                             static_cast<int>(status.rc));
        }
        for (auto const& key : path.keyMap()) {
            // GetCMPIData writes the status each time it returns, so a failure left by the
            // hostname or by an earlier key does not make this one look failed.
            CMPIData const data = GetCMPIData(broker, &status, key.second);
            // The type is tested as well because a NUL key comes back with a good status; it is
            // traced with code 0 and left out.
            if (status.rc != CMPI_RC_OK || data.type == CMPI_null) {
                env::Trace::traceErrorFormat("%s: GetCMPIData failed with %d", name,
                                             static_cast<int>(status.rc));
                continue;
            }
            status = out->ft->addKey(out, key.first.c_str(), &data.value, data.type);
            if (status.rc != CMPI_RC_OK)
                env::Trace::traceErrorFormat("%s: failed to create key for: %s, msg = %s", name,
                                             key.first.c_str(), messageText(status).c_str());
        }
        return out;
    });
}

// ---------------------------------------------------------------- instances

void CMPIHelper::GetPropertiesFromCmpiInstance(const CMPIInstance* cmpiInstance,
                                               CimPropertyMap* props) {
    char const* const name = "GetPropertiesFromCmpiInstance";
    // Adds the properties to the map given, without clearing it. As with keys, a failing count
    // adds nothing and a failing property is passed over.
    guarded(name, CimExceptionStep::CONVERT, [&]() {
        QVK_VERIFY(cmpiInstance != nullptr, name, "Input instance is null");
        QVK_VERIFY(props != nullptr, name, "Input propMap is null");
        CMPIStatus status{CMPI_RC_OK, nullptr};
        CMPICount const count = cmpiInstance->ft->getPropertyCount(cmpiInstance, &status);
        if (status.rc != CMPI_RC_OK)
            return;
        for (CMPICount i = 0; i < count; ++i) {
            CMPIString* propName = nullptr;
            CMPIData const data = cmpiInstance->ft->getPropertyAt(cmpiInstance, i, &propName, &status);
            if (status.rc != CMPI_RC_OK) {
                env::Trace::traceErrorFormat("%s: Failed to access property #%u with RC = %d", name,
                                             i, static_cast<int>(status.rc));
                continue;
            }
            // Because nulls are dropped, a property the client sent as null looks to the provider
            // the same as one it did not send.
            if ((data.state & CMPI_nullValue) != 0)
                continue;
            props->emplace(VantrelGetCharsPtr(propName, &status), GetCimValue(data));
        }
    });
}

std::unique_ptr<CimInstance> CMPIHelper::ConvertCmpiInstanceToVantrelInstance(
    const CMPIInstance* cmpiInstance) {
    char const* const name = "ConvertCmpiInstanceToVantrelInstance";
    // Has a handler of its own: any QelaException on the way becomes one CimException with status
    // CIM_STATUS_FAILED and a fixed text, and the detail goes only to the trace. Exceptions of
    // other kinds pass through unchanged.
    try {
        QVK_VERIFY(cmpiInstance != nullptr, name, "Input instance is null");
        CMPIStatus status{CMPI_RC_OK, nullptr};
        auto const path = ConvertCmpiObjectPathToVantrelObjectPath(
            cmpiInstance->ft->getObjectPath(cmpiInstance, &status));
        CimPropertyMap properties;
        GetPropertiesFromCmpiInstance(cmpiInstance, &properties);
        // Path and properties are converted separately and joined here; the caller owns the new
        // instance.
        return std::make_unique<CimInstance>(*path, properties);
    } catch (env::QelaException& e) {
        env::Trace::traceErrorFormat("%s: Failed to convert Objects. Exception: %s", name,
                                     e.getErrorString().c_str());
        throw CimException(name, CIM_STATUS_FAILED, "Failed to convert Objects", __LINE__, __FILE__);
    }
}

// Builds the server's instance in three steps: the path with its keys brought into line with the
// properties, the empty instance made from that path, then the properties and the keys still
// missing. `properties` limits the properties but not the keys; null means no limit.
CMPIInstance* CMPIHelper::ConvertVantrelInstanceToCmpiInstance(const CimInstance* instance,
                                                               const char** properties,
                                                               const CMPIBroker* broker) {
    char const* const name = "ConvertVantrelInstanceToCmpiInstance";
    // Thrown outside the try block, so this text reaches the caller as it is, while a CimException
    // from inside the block is replaced by a general one.
    if (instance == nullptr) {
        env::Trace::traceErrorFormat("%s:   Source is NULL", name);
        throw CimException(name, CIM_STATUS_FAILED,
                           "CMPIHelper::ConvertVantrelInstanceToCmpiInstance: Source instance is NULL!",
                           __LINE__, __FILE__);
    }
    try {
        // The instance's key properties are the object's own: the path takes a key's value from the
        // property of that name where the instance has one, so that path and instance carry one
        // value in one type, whatever path the instance was given.
        CimObjectPath const& given = instance->objectPath();
        // Filled only at the first key that differs, so the usual case, where path and properties
        // agree, copies no path.
        std::optional<CimObjectPath> mended;
        for (auto const& key : given.keyMap()) {
            const CimValue* property = instance->findProperty(key.first);
            // The path's own value stays when the instance has no such property, when that
            // property is empty, or when both are equal. If the path says Id "1" and the property
            // says "2", the path sent out says "2".
            if (property == nullptr || property->isEmpty() || *property == key.second)
                continue;
            // The changes go into a copy while the loop walks the keys of the given path, so the
            // walk is not disturbed and the caller's instance is not altered.
            if (!mended)
                mended = given;
            mended->setKey(key.first, *property);
        }
        CimObjectPath const& own = mended ? *mended : given;
        CMPIObjectPath* path = ConvertVantrelObjectPathToCmpiObjectPath(own, broker);
        CMPIStatus status{CMPI_RC_OK, nullptr};
        CMPIInstance* out = broker->eft->newInstance(broker, path, &status);
        // A throw from here lands in the handler at the end of the function, so this text is found
        // in the trace and the caller sees the general one.
        if (out == nullptr || out->hdl == nullptr)
            throw CimException(name, CIM_STATUS_FAILED,
                               "CMPIHelper::ConvertVantrelInstanceToCmpiInstance: Broker returned NULL Instance",
                               __LINE__, __FILE__);
        if (status.rc != CMPI_RC_OK) {
            env::Trace::traceErrorFormat("%s: rc status (0=OK) rc = %u", name,
                                         static_cast<unsigned>(status.rc));
            throw CimException(name, CIM_STATUS_FAILED,
                               "CMPIHelper::ConvertVantrelInstanceToCmpiInstance: CMNewInstance failed",
                               __LINE__, __FILE__);
        }
        // The properties in place: the conversion skips those the client did not ask for. Then
        // the keys, always: those the first step did not set, from the (mended) path, so that a
        // key is never written over the instance's own property.
        std::vector<const std::string*> set;
        set.reserve(instance->propertyMap().size());
        // `set` collects pointers to the names in the instance's own property map, which is not
        // changed here, so they stay valid until the comparison below.
        setPropertiesFromMap(out, instance->propertyMap(), properties, broker, &set);
        // Takes in the keys the client's list left out, and also those whose property was empty or
        // could not be set. With keys Id and Name and a client that asked only for Name, the first
        // step sets Name and this one adds Id from the path. Names are compared exactly, case
        // included.
        CimPropertyMap missing;
        for (auto const& key : own.keyMap())
            if (std::find_if(set.begin(), set.end(), [&](const std::string* n) { return *n == key.first; }) == set.end())
                missing.insert(key);
        // No property list this time, since the filter would drop the very keys that are being
        // added.
        if (!missing.empty())
            setPropertiesFromMap(out, missing, nullptr, broker, nullptr);
        return out;
    } catch (CimException& e) {
        // Only a CimException is replaced here; its text is kept in the trace and the caller gets
        // status CIM_STATUS_FAILED with a general message.
        env::Trace::traceErrorFormat("%s: Exception: %s", name, e.getErrorString().c_str());
        throw CimException(name, CIM_STATUS_FAILED, "Unexpected exception", __LINE__, __FILE__);
    }
}

// For callers that do not need to know which properties were really set.
void CMPIHelper::GetPropertiesFromVantrelMap(CMPIInstance* cmpiInstance,
                                             const CimPropertyMap& props, const char** properties,
                                             const CMPIBroker* broker) {
    setPropertiesFromMap(cmpiInstance, props, properties, broker, nullptr);
}

namespace {

// GetPropertiesFromVantrelMap; `set` (may be null) receives the names of the properties set.
void setPropertiesFromMap(CMPIInstance* cmpiInstance, const CimPropertyMap& props, const char** properties,
                          const CMPIBroker* broker, std::vector<const std::string*>* set) {
    char const* const name = "GetPropertiesFromVantrelMap";
    // The recorded names are pointers into `props`, so a caller that passes `set` must keep that
    // map alive and unchanged while it uses them.
    guarded(name, CimExceptionStep::CONVERT, [&]() {
        QVK_VERIFY(cmpiInstance != nullptr, name, "Input instance is null");
        if (props.empty())
            return;
        // A list whose first entry is null counts as no filter, just like a null list: all
        // properties are set, not none.
        bool const filtered = properties != nullptr && properties[0] != nullptr;
        std::set<std::string> wanted;
        // Property names are compared without regard to case, as CIM names are, so both the list
        // and the entries are put in lower case. The array has no count; a null pointer ends it.
        if (filtered)
            for (const char** p = properties; *p != nullptr; ++p)
                wanted.insert(CMPIHelper::toLower(*p));
        CMPIStatus status{CMPI_RC_OK, nullptr};
        for (auto const& entry : props) {
            if (filtered && wanted.count(CMPIHelper::toLower(entry.first)) == 0)
                continue;
            // An empty value is not sent, so the property stays as newInstance left it.
            if (entry.second.isEmpty())
                continue;
            // One status serves the whole loop, and GetCMPIData writes it anew for each entry, so
            // an entry that failed before has no effect on this one.
            CMPIData const data = CMPIHelper::GetCMPIData(broker, &status, entry.second);
            if (status.rc != CMPI_RC_OK || data.type == CMPI_null) {
                env::Trace::traceErrorFormat("%s: GetCMPIData failed with %d", name,
                                             static_cast<int>(status.rc));
                continue;
            }
            status = cmpiInstance->ft->setProperty(cmpiInstance, entry.first.c_str(), &data.value,
                                                   data.type);
            // A name is recorded only once the server took the property, so a key refused here
            // still counts as missing and gets a second try from the path.
            if (status.rc != CMPI_RC_OK)
                env::Trace::traceErrorFormat("%s: CMSetProperty failed with %d", name,
                                             static_cast<int>(status.rc));
            else if (set != nullptr)
                set->push_back(&entry.first);
        }
    });
}

} // namespace

// Writes only the instance's keys into an existing server instance; its other properties are not
// copied. A key that fails is traced and the next one tried.
void CMPIHelper::PopulateCMPIInstance(CMPIInstance* cmpiInstance, const CimInstance* instance,
                                      const CMPIBroker* broker) {
    env::FunctionLogger fl("CMPIHelper::PopulateCMPIInstance");
    guarded(fl.name(), CimExceptionStep::CONVERT, [&]() {
        QVK_VERIFY(cmpiInstance != nullptr, fl.name(), "Input instance is null");
        QVK_VERIFY(instance != nullptr, fl.name(), "Input localInstance is null");
        CMPIStatus status{CMPI_RC_OK, nullptr};
        for (auto const& key : instance->getKeys()) {
            CMPIData const data = GetCMPIData(broker, &status, key.second);
            if (status.rc != CMPI_RC_OK) {
                env::Trace::traceErrorFormat("%s: GetCMPIData failed with %d", fl.name(),
                                             static_cast<int>(status.rc));
                continue;
            }
            status = cmpiInstance->ft->setProperty(cmpiInstance, key.first.c_str(), &data.value,
                                                   data.type);
            if (status.rc != CMPI_RC_OK)
                env::Trace::traceErrorFormat("%s: CMSetProperty failed with %d", fl.name(),
                                             static_cast<int>(status.rc));
        }
    });
}

// ---------------------------------------------------------------- arguments

void CMPIHelper::ConvertCmpiArgsToMethodParameters(const CMPIArgs* args, CimPropertyMap& params) {
    // Keeps null arguments, unlike the readers of keys and properties: a method can then tell a
    // parameter sent as null from one that was not sent.
    env::FunctionLogger fl("CMPIHelper::ConvertCmpiArgsToMethodParameters");
    guarded(fl.name(), CimExceptionStep::TRACE_AND_RETHROW, [&]() {
        QVK_VERIFY(args != nullptr, fl.name(), "Input args is null");
        CMPIStatus status{CMPI_RC_OK, nullptr};
        CMPICount const count = args->ft->getArgCount(args, &status);
        env::Trace::traceDebugFormat("%s: arg count: %d", fl.name(), static_cast<int>(count));
        for (CMPICount i = 0; i < count; ++i) {
            CMPIString* argName = nullptr;
            CMPIData const data = args->ft->getArgAt(args, i, &argName, &status);
            if (status.rc != CMPI_RC_OK) {
                env::Trace::traceErrorFormat("%s: CMGetArgAt Failed with rc = %d", fl.name(),
                                             static_cast<int>(status.rc));
                // An argument that cannot be read is missing from the map, and the ones after it
                // are still read.
                continue;
            }
            CimValue value = GetCimValue(data);
            CimValueType const elementType = cimTypeOf(static_cast<CMPIType>(data.type & ~CMPI_ARRAY));
            // Tells an empty array from a null one. GetCimValue adds nothing for a uint16 array of
            // size 0, which leaves a NUL value without a type; here it becomes an empty collection
            // of type UINT16. An array flagged as null stays NUL, and so does one whose element
            // type has no counterpart.
            if (value.isNul() && (data.state & CMPI_nullValue) == 0 && (data.type & CMPI_ARRAY) != 0 &&
                elementType != NUL)
                value = CimValue(std::vector<std::string>(), elementType);
            params.emplace(VantrelGetCharsPtr(argName, &status), std::move(value));
        }
    });
}

void CMPIHelper::ConvertMethodParametersToCmpiArgs(CMPIArgs* args, const CimPropertyMap& params,
                                                   const CMPIBroker* broker) {
    char const* const name = "ConvertMethodParametersToCmpiArgs";
    // Unlike the path and instance conversions, this one stops at the first parameter that fails.
    // The failure is traced and not thrown; parameters added before it stay in `args`.
    guarded(name, CimExceptionStep::TRACE_AND_RETHROW, [&]() {
        QVK_VERIFY(args != nullptr, name, "Input args is null");
        CMPIStatus status{CMPI_RC_OK, nullptr};
        for (auto const& entry : params) {
            // A NUL out-parameter is left out: a server cannot write a value of type CMPI_null.
            if (entry.second.isNul()) {
                env::Trace::traceDebugFormat("%s: %s is NUL, left out", name, entry.first.c_str());
                continue;
            }
            CMPIData const data = GetCMPIData(broker, &status, entry.second);
            if (status.rc != CMPI_RC_OK) {
                env::Trace::traceErrorFormat("%s: GetCMPIData Failed with rc = %d", name,
                                             static_cast<int>(status.rc));
                return;
            }
            // Catches a value that is not NUL but whose type GetCMPIData_2 has no case for; it is
            // left out for the same reason as a NUL one.
            if (data.type == CMPI_null)
                continue;
            status = args->ft->addArg(args, entry.first.c_str(), &data.value, data.type);
            if (status.rc != CMPI_RC_OK) {
                env::Trace::traceErrorFormat("%s: CMAddArg Failed with rc = %d", name,
                                             static_cast<int>(status.rc));
                return;
            }
        }
    });
}

// ---------------------------------------------------------------- results

namespace {

// Shared by ReturnCimInstances and ReturnCimInstancesAsMade, so both appear in the trace and in
// error texts under one name.
constexpr char RETURN_INSTANCES[] = "CMPIHelper::ReturnCimInstances";

// A missing list is traced, not thrown: the call returns normally with no instance handed over.
void traceNothingToReturn() {
    env::Trace::traceErrorFormat("%s: provider returned NULL instances, it has nothing to return.",
                                 RETURN_INSTANCES);
}

// One converted instance handed to the server; throws on failure.
void returnConverted(CMPIInstance* out, const CMPIResult* result) {
    // A refusal by the server ends the caller's loop through the exception; instances handed over
    // before it are not taken back.
    CMPIStatus const status = result->ft->returnInstance(result, out);
    if (status.rc != CMPI_RC_OK) {
        env::Trace::traceErrorFormat("%s: Failed to return instance with rc = %d", RETURN_INSTANCES,
                                     static_cast<int>(status.rc));
        throw CimException(RETURN_INSTANCES, CIM_STATUS_FAILED, std::string(RETURN_INSTANCES) + " failed",
                           __LINE__, __FILE__);
    }
}

} // namespace

// Takes over the list and frees it on return. Each instance is converted and handed over before
// the next, so when the third fails, the server already has the first two. Null entries in the
// list are passed over.
void CMPIHelper::ReturnCimInstances(std::unique_ptr<CimInstances> instances,
                                    const char** properties, const CMPIResult* result,
                                    const CMPIBroker* broker) {
    env::FunctionLogger fl(RETURN_INSTANCES);
    guarded(fl.name(), CimExceptionStep::TRACE_AND_RETHROW, [&]() {
        if (instances == nullptr) {
            traceNothingToReturn();
            return;
        }
        for (auto const& instance : *instances)
            if (instance != nullptr)
                returnConverted(ConvertVantrelInstanceToCmpiInstance(instance.get(), properties, broker), result);
    });
}

// Lets the provider push instances one at a time, so that its own objects need not all exist at
// once. `produce` runs outside the guarded part: an exception of its own leaves this function
// directly, and nothing has been handed to the server by then.
void CMPIHelper::ReturnCimInstancesAsMade(const std::function<bool(const CimInstanceSink&)>& produce,
                                          const char** properties, const CMPIResult* result,
                                          const CMPIBroker* broker) {
    env::FunctionLogger fl(RETURN_INSTANCES);
    // Each instance is converted as it comes, and freed; the server's instances are handed on once
    // the provider completed, so that a provider that fails after some of its instances answers
    // nothing but its failure, as when it answers a list.
    std::vector<CMPIInstance*> converted;
    // Holds an exception raised while converting, so that it does not travel through the
    // provider's code that is calling the sink.
    std::exception_ptr failure;
    bool const listed = produce([&](std::unique_ptr<CimInstance> instance) {
        // A null instance is passed over and the provider told to go on.
        if (instance == nullptr)
            return true;
        try {
            converted.push_back(ConvertVantrelInstanceToCmpiInstance(instance.get(), properties, broker));
            return true;
        } catch (...) {
            failure = std::current_exception();
            // Asks the provider to stop; the stored exception is raised again once its code has
            // returned.
            return false;
        }
    });
    guarded(fl.name(), CimExceptionStep::TRACE_AND_RETHROW, [&]() {
        if (!listed)
            traceNothingToReturn();
        // The instances converted before a failure are handed over first and the failure raised
        // after them. If the third of five cannot be converted, the server gets two and then the
        // error, the same as with ReturnCimInstances.
        for (CMPIInstance* out : converted)
            returnConverted(out, result);
        if (failure)
            std::rethrow_exception(failure);
    });
}

// Takes over the list and hands each path on as soon as it is converted. Null entries are passed
// over; a path that cannot be converted throws and ends the loop, with the earlier paths already
// handed over.
void CMPIHelper::ReturnCimInstanceNames(std::unique_ptr<CimInstanceNames> names,
                                        const CMPIResult* result, const CMPIBroker* broker) {
    env::FunctionLogger fl("CMPIHelper::ReturnCimInstanceNames");
    guarded(fl.name(), CimExceptionStep::TRACE_AND_RETHROW, [&]() {
        if (names == nullptr) {
            env::Trace::traceErrorFormat(
                "%s: provider returned NULL instanceNames, it has nothing to return.", fl.name());
            return;
        }
        for (auto const& path : *names) {
            if (path == nullptr)
                continue;
            result->ft->returnObjectPath(result, ConvertVantrelObjectPathToCmpiObjectPath(*path, broker));
        }
    });
}

std::string CMPIHelper::statusText(const env::QelaException& e) {
    // Message and extra text may quote what the client sent (a path, a class name): each is
    // bounded, so that no answer echoes more than a prefix of a request.
    std::string text = cim::adap::echoOf(e.getErrorString());
    std::string const extra = cim::adap::echoOf(e.getExtra());
    if (extra.empty())
        return text;
    // Adds a separator only where the message does not bring one: "Dispatcher not found: " takes
    // the extra text directly, "Failed" with the extra text "abc" becomes "Failed: abc", and an
    // empty message leaves the extra text alone.
    if (!text.empty() && text.back() != ' ' && text.back() != ':')
        text += ": ";
    return text + extra;
}

// Codes 1 to 17 are the CIM status codes, which CMPI numbers alike, so they pass unchanged.
// Anything else becomes the general failure, 0 included, so that an error being reported cannot
// turn into a success.
CMPIrc CMPIHelper::convertVantrelErrorCodeToCmpiErrorCode(int code) {
    return code >= 1 && code <= 17 ? static_cast<CMPIrc>(code) : CMPI_RC_ERR_FAILED;
}

std::string CMPIHelper::ConvertCmpiSelectExpToVantrelSelectExp(const CMPISelectExp* expression) {
    env::FunctionLogger fl("CMPIHelper::ConvertCmpiSelectExpToVantrelSelectExp");
    return guarded(fl.name(), CimExceptionStep::CONVERT, [&]() {
        QVK_VERIFY(expression != nullptr, fl.name(), "Input CMPISelectExp is null");
        CMPIStatus status{CMPI_RC_OK, nullptr};
        // Copied into a std::string at once, because the characters belong to the server's string
        // object. An expression whose text cannot be read gives an empty string.
        return std::string(VantrelGetCharsPtr(expression->ft->getString(expression, &status), &status));
    });
}

// Used to match property names without regard to case. It works byte by byte, with the cast to
// unsigned char for the same reason as in upperAscii.
std::string CMPIHelper::toLower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace cim::adap::cmpi
