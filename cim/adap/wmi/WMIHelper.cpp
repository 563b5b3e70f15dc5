/*
 * Converts in both directions between CIM values, instances, object paths and status codes on one
 * side and WMI's VARIANTs, class objects and HRESULTs on the other. Towards WMI, getWMIData turns
 * a value into a VARIANT or a SAFEARRAY built element by element with getWMISingleData, and the
 * map and instance methods Put the results into a class object. From WMI, wmihEnumerate walks an
 * object's properties and getCimData turns each VARIANT into a value through getCimSingleData.
 * Most public conversions run inside wmihBoundary, which fixes how a failure is traced and which
 * exception the caller sees. VARIANTs and strings returned here belong to the caller, and small
 * holder classes release them on every path.
 */
#include "cim/adap/wmi/WMIHelper.h"

#include "cim/adap/CimCatch.h"
#include "cim/adap/CimException.h"
#include "env/Constants.h"
#include "env/FunctionLogger.h"
#include "env/ScopeExit.h"
#include "env/System.h"
#include "env/Trace.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <locale>
#include <sstream>
#include <utility>

namespace cim::adap::wmi {

namespace {

// Shared by getStringFromBSTR, getPropertyVariant and the VT_BYREF case of getCimSingleData; the
// line number passed with it tells which of them refused the null.
constexpr char WMIH_NULL_INPUT[] = "getStringFromBSTR: Input argument is NULL.";
constexpr char WMIH_PUT_FAILED[] = "Call to Put failed";

// The VARIANT type WMI documents for each CIM type code (VT_EMPTY: no VARIANT form).
constexpr VARTYPE kWmihVariantTypeOfCimType[VALUE_TYPE_COUNT] = {
    VT_NULL,  // NUL
    VT_BSTR,  // STRING
    VT_BSTR,  // REF
    VT_UI1,   // UINT8
    VT_I2,    // SINT8
    VT_I4,    // UINT16
    VT_I2,    // SINT16
    VT_I4,    // UINT32
    VT_I4,    // SINT32
    VT_BSTR,  // UINT64, decimal text
    VT_BSTR,  // SINT64, decimal text
    VT_R4,    // REAL32
    VT_R8,    // REAL64
    VT_BSTR,  // DATETIME
    VT_EMPTY, // FILTER
    VT_BOOL,  // BOOLEAN
    VT_EMPTY, // ENUMERATION
    VT_EMPTY, // INSTANCE
    VT_BSTR,  // CHARS
    VT_I2,    // CHAR16, the character's number
    VT_EMPTY  // POINTER
};

// A code outside the table gives VT_EMPTY, the same answer as a type with no VARIANT form, so
// callers need one test for both.
VARTYPE wmihVariantTypeOf(CimValueType type) {
    int const code = static_cast<int>(type);
    return code >= 0 && code < VALUE_TYPE_COUNT ? kWmihVariantTypeOfCimType[code] : VARTYPE(VT_EMPTY);
}

// The CIM status codes 1 to 17 (DMTF numbering) and the HRESULT WMI reports for each.
struct WmihStatusRow {
    int cimStatus;
    HRESULT wbemStatus;
};
// Searched from the top by convertQelaErrorCodeToWmiErrorCode. A new status needs just a new row;
// a code without one is traced and ends as WBEM_E_FAILED, like code 1.
constexpr WmihStatusRow kWmihStatusMap[] = {
    {1, HRESULT(WBEM_E_FAILED)},
    {2, HRESULT(WBEM_E_ACCESS_DENIED)},
    {3, HRESULT(WBEM_E_INVALID_NAMESPACE)},
    {4, HRESULT(WBEM_E_INVALID_PARAMETER)},
    {5, HRESULT(WBEM_E_INVALID_CLASS)},
    {6, HRESULT(WBEM_E_NOT_FOUND)},
    {7, HRESULT(WBEM_E_NOT_SUPPORTED)},
    {8, HRESULT(WBEM_E_CLASS_HAS_CHILDREN)},
    {9, HRESULT(WBEM_E_CLASS_HAS_INSTANCES)},
    {10, HRESULT(0x8004100DL)}, // invalid parent class: WMI's "invalid superclass"
    {11, HRESULT(WBEM_E_ALREADY_EXISTS)},
    {12, HRESULT(WBEM_E_INVALID_PROPERTY)},
    {13, HRESULT(WBEM_E_TYPE_MISMATCH)},
    {14, HRESULT(WBEM_E_INVALID_QUERY_TYPE)},
    {15, HRESULT(WBEM_E_INVALID_QUERY)},
    {16, HRESULT(WBEM_E_INVALID_METHOD)},
    {17, HRESULT(0x80041055L)}, // method not found: WMI's "method not implemented"
};

// Releases a VARIANT, BSTR or COM reference when the scope ends, on every path.
class WmihVariant {
public:
    WmihVariant() { VariantInit(&m_Value); }
    // Takes the VARIANT over bit by bit without copying the string, array or interface behind it.
    // The source must not be cleared afterwards, or the same resource would be released twice.
    explicit WmihVariant(const VARIANT& taken) : m_Value(taken) {}
    // VariantClear goes by the type field, so a VARIANT filled by hand must have its type set for
    // its string, array or interface to be released.
    ~WmihVariant() { VariantClear(&m_Value); }
    WmihVariant(const WmihVariant&) = delete;
    WmihVariant& operator=(const WmihVariant&) = delete;
    VARIANT* get() { return &m_Value; }
    const VARIANT& ref() const { return m_Value; }

private:
    VARIANT m_Value;
};

class WmihBstr {
public:
    explicit WmihBstr(BSTR taken) : m_Value(taken) {}
    ~WmihBstr() { SysFreeString(m_Value); }
    WmihBstr(const WmihBstr&) = delete;
    WmihBstr& operator=(const WmihBstr&) = delete;
    BSTR get() const { return m_Value; }
    // Gives the bare place and frees nothing first, so it is meant for a holder that is still
    // null; a string already held would leak when overwritten.
    BSTR* out() { return &m_Value; }

private:
    BSTR m_Value;
};

// Each holder stands for exactly one reference. Copying is deleted because two holders of one
// pointer would call Release twice for it.
template <typename Interface>
class WmihComRef {
public:
    WmihComRef() = default;
    ~WmihComRef() {
        if (m_Pointer != nullptr)
            m_Pointer->Release();
    }
    WmihComRef(const WmihComRef&) = delete;
    WmihComRef& operator=(const WmihComRef&) = delete;
    Interface* get() const { return m_Pointer; }
    // As with WmihBstr::out, a pointer already held is not released, so each holder in this code
    // receives at most one object.
    Interface** out() { return &m_Pointer; }
    // Hands the reference over to the caller.
    Interface* release() { return std::exchange(m_Pointer, nullptr); }

private:
    Interface* m_Pointer = nullptr;
};

// The usual way to fail inside a boundary: a CimException with the general failure status, naming
// the operation as its context. The line is passed in so that it points at the caller and not at
// this helper.
[[noreturn]] void wmihRaise(const char* context, const std::string& message, unsigned int line) {
    throw CimException(context, CIM_STATUS_FAILED, message, line, WMI_HELPER_FILE);
}

void wmihRequireObject(const void* object, const char* context, unsigned int line) {
    if (object == nullptr)
        wmihRaise(context, std::string(context) + ": Input argument is NULL.", line);
}

// The traces print this HRESULT with %d, so it shows as a negative number: status 1 becomes
// WBEM_E_FAILED, 0x80041001, and reads -2147217407 in the trace.
int wmihStatusOf(const CimException& e) {
    return static_cast<int>(WMIHelper::convertQelaErrorCodeToWmiErrorCode(e.getErrorCode()));
}

// How an operation's boundary treats a CimException: traced in one of the operations' own forms
// and re-thrown; converted like any env::QelaException ("caught QelaException", code 1 keeping
// the texts); or, like everything else, replaced by "Unexpected system exception".
enum class WmihCimCatch {
    PAREN,              // "%s: caught CimException(%d): %s"
    SPACE_PAREN,        // "%s: caught CimException (%d): %s"
    EXCEPTION_WORD,     // "%s: caught CimException Exception(%d): %s"
    CODE_ONLY,          // "%s: caught CimException: %d "
    AS_QELA_EXCEPTION,  // a CimException and any env::QelaException: re-raised as code 1
    AS_UNEXPECTED       // every exception
};

// Runs `body` and passes its result on, which may be void. A normal run leaves through the return
// in the try block, so the code after the handlers is reached just when an exception was caught
// and not thrown on. `line` is the place of the wmihBoundary call, not of the failure inside it.
template <typename Body>
auto wmihBoundary(const char* name, unsigned int line, WmihCimCatch kind, Body&& body)
    -> decltype(body()) {
    try {
        return body();
    } catch (CimException& e) {
        switch (kind) {
        case WmihCimCatch::PAREN:
            env::Trace::traceErrorFormat("%s: caught CimException(%d): %s", name, wmihStatusOf(e),
                                         e.getErrorString().c_str());
            // A bare throw passes the same exception object on, with its code and texts unchanged,
            // so nested boundaries may trace one failure several times.
            throw;
        case WmihCimCatch::SPACE_PAREN:
            env::Trace::traceErrorFormat("%s: caught CimException (%d): %s", name, wmihStatusOf(e),
                                         e.getErrorString().c_str());
            throw;
        case WmihCimCatch::EXCEPTION_WORD:
            env::Trace::traceErrorFormat("%s: caught CimException Exception(%d): %s", name,
                                         wmihStatusOf(e), e.getErrorString().c_str());
            throw;
        case WmihCimCatch::CODE_ONLY:
            env::Trace::traceErrorFormat("%s: caught CimException: %d ", name, wmihStatusOf(e));
            throw;
        case WmihCimCatch::AS_QELA_EXCEPTION:
            env::Trace::traceErrorFormat("%s: caught QelaException: %s", name, e.toStr().c_str());
            // The new exception has the general failure status whatever the code of `e` was; `e`
            // is handed over so that its texts survive.
            throw CimException(CIM_STATUS_FAILED, e);
        case WmihCimCatch::AS_UNEXPECTED:
            // Leaves the switch and then the handler, and so arrives at the common trace and throw
            // at the end of the function.
            break;
        }
    } catch (env::QelaException& e) {
        // For the other kinds this handler ends without throwing, and the exception is replaced
        // below like an unknown one.
        if (kind == WmihCimCatch::AS_QELA_EXCEPTION) {
            env::Trace::traceErrorFormat("%s: caught QelaException: %s", name, e.toStr().c_str());
            throw CimException(CIM_STATUS_FAILED, e);
        }
    } catch (...) {
    }
    env::Trace::traceErrorFormat("%s: caught unexpected exception", name);
    // The replacement does not hold the first exception's text. To find the cause, look at the
    // trace lines written before this one.
    throw CimException(name, CIM_STATUS_FAILED, UNEXPECTED_SYSTEM_EXCEPTION, line, WMI_HELPER_FILE);
}

// The ANSI code-page form of `length` wide characters.
std::string wmihNarrow(const wchar_t* text, int length) {
    // WideCharToMultiByte fails for a length of 0 and takes -1 to mean "up to the terminator", so
    // neither may reach it.
    if (length <= 0)
        return std::string();
    // The first call has no buffer and just returns the size needed. As the length is given
    // explicitly, no terminator is counted and embedded null characters are kept.
    int const size = WideCharToMultiByte(CP_ACP, 0, text, length, nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return std::string();
    std::string result(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, length, &result[0], size, nullptr, nullptr);
    return result;
}

// The wide form of `text` read in the ANSI code page.
std::wstring wmihWiden(const std::string& text) {
    // MultiByteToWideChar fails for a length of 0, so the empty text is answered before the call.
    if (text.empty())
        return std::wstring();
    int const length = static_cast<int>(text.size());
    // The size is asked for first because the number of wide characters can be smaller than the
    // number of bytes in a multi-byte code page.
    int const size = MultiByteToWideChar(CP_ACP, 0, text.data(), length, nullptr, 0);
    if (size <= 0)
        return std::wstring();
    std::wstring result(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), length, &result[0], size);
    return result;
}

// A number read by stream extraction in the classic locale; 0 when the text does not read as one.
template <typename Number>
Number wmihReadReal(const std::string& text) {
    std::istringstream in(text);
    // Without this the stream would follow the global locale, where the decimal sign may be a
    // comma. Reading stops at the first character that cannot belong to the number, so "1.5 kg"
    // gives 1.5.
    in.imbue(std::locale::classic());
    Number value = 0;
    if (!(in >> value))
        return 0;
    return value;
}

// An OLE date counts days from 1899-12-30; its fraction is the time of day, taken as it stands
// also for dates before that day (-1.25 is 1899-12-29 06:00). The calendar of this build's time
// services begins on 1601-01-01 and OLE dates end on 9999-12-31.
constexpr long long WMIH_OLE_FIRST_DAY = -109205;  // 1601-01-01
constexpr long long WMIH_OLE_LAST_DAY = 2958465;   // 9999-12-31
constexpr long long WMIH_MS_PER_DAY = 86400000LL;
constexpr long long WMIH_DAYS_1970_TO_1899_12_30 = -25569; // 1899-12-30 from 1970-01-01

// The civil date of a day count from 1970-01-01 (proleptic Gregorian calendar).
void wmihCivilFromDays(long long days, int& year, unsigned& month, unsigned& day) {
    // Moves the start of the count to 0000-03-01. With years that begin in March, the leap day is
    // the last day of its year and needs no special case.
    days += 719468;
    // An era is 400 years or 146097 days. Subtracting 146096 from a negative count makes the
    // division round down instead of towards zero, so dayOfEra stays within 0 to 146096.
    long long const era = (days >= 0 ? days : days - 146096) / 146097;
    unsigned const dayOfEra = static_cast<unsigned>(days - era * 146097);
    // Takes out the leap days before dividing by 365: one per 4 years, not at the century, again
    // at 400 years. For 1970-01-01 the shifted count is 719468, which gives era 4, dayOfEra 135080
    // and yearOfEra 369.
    unsigned const yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    unsigned const dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // The month index counts from March as 0; five months in a row from March have 153 days. Day
    // 306 of the year in the 1970-01-01 example gives index 10 and day 1.
    unsigned const monthIndex = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    // January and February belong to the March year that began before them, so they get one more:
    // 369 + 4 * 400 + 1 = 1970.
    year = static_cast<int>(yearOfEra + era * 400) + (month <= 2 ? 1 : 0);
}

// The CIM datetime of an OLE date: the date is a local wall-clock time, as clients pass it, and
// its text is the UTC instant with the offset "+000" like every datetime of this build. Dates
// outside 1601-01-01 to 9999-12-31, and NaN, have no datetime: a NUL value.
CimValue wmihDateTimeOfOleDate(double date) {
    // NaN and the infinities must be stopped here, since converting them to an integer below would
    // be undefined.
    if (!std::isfinite(date))
        return CimValue();
    double const whole = std::trunc(date);
    // The range is tested on the whole days, as the fraction counts forward: -109205.5 is noon on
    // 1601-01-01 and still belongs to the range.
    if (whole < double(WMIH_OLE_FIRST_DAY) || whole > double(WMIH_OLE_LAST_DAY))
        return CimValue();
    long long days = static_cast<long long>(whole);
    // The fraction of a negative date is negative too, and fabs turns it into a time of day. For
    // 25569.5 the result is 43200000 ms, which is noon on 1970-01-01.
    long long milliseconds = std::llround(std::fabs(date - whole) * double(WMIH_MS_PER_DAY));
    // Rounding can reach a full day: 2.999999999 gives 86399999.9 ms, rounded to 86400000. It
    // becomes midnight of day 3, because an hour of 24 must not go on to the time service.
    if (milliseconds >= WMIH_MS_PER_DAY) {
        milliseconds -= WMIH_MS_PER_DAY;
        ++days;
    }
    // Tested again because the carry may have stepped past 9999-12-31.
    if (days > WMIH_OLE_LAST_DAY)
        return CimValue();
    int year = 0;
    unsigned month = 0;
    unsigned day = 0;
    wmihCivilFromDays(days + WMIH_DAYS_1970_TO_1899_12_30, year, month, day);
    unsigned const ms = static_cast<unsigned>(milliseconds);
    // The month goes over counted from 0, hence month - 1. The milliseconds are split by division
    // and remainder: 21600000 gives 6 hours and 0 for the rest.
    unsigned long long const local = env::System::getTimeMillis(
        static_cast<unsigned>(year), static_cast<env::Month>(month - 1), day, ms / 3600000,
        ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
    return CimValue(env::System::getTimeDateTime(local), DATETIME);
}

// Walks the non-system properties of `object` (the enumeration of method parameters and of
// instance properties): each name and VARIANT goes to `visit`. The result is that of
// EndEnumeration, which runs on every path.
template <typename Visit>
HRESULT wmihEnumerate(IWbemClassObject* object, Visit&& visit) {
    HRESULT status = object->BeginEnumeration(WBEM_FLAG_NONSYSTEM_ONLY);
    bool ended = false;
    // Covers the case that `visit` or a string conversion throws; the normal end sets `ended`
    // first, so that EndEnumeration is not called twice.
    auto end = env::onScopeExit([&]() {
        if (!ended)
            object->EndEnumeration();
    });
    while (SUCCEEDED(status)) {
        // Both holders are made anew in each round: Next writes into them without freeing what
        // they held. They are cleared at the end of the round, so `visit` must convert the VARIANT
        // and not keep it.
        WmihBstr name(nullptr);
        WmihVariant value;
        status = object->Next(0, name.out(), value.get(), nullptr, nullptr);
        // WBEM_S_NO_MORE_DATA is a success code, so the loop condition alone would not stop at the
        // end of the properties.
        if (status == WBEM_S_NO_MORE_DATA || FAILED(status))
            break;
        visit(getStringFromBSTR(name.get()), value.ref());
    }
    ended = true;
    return object->EndEnumeration();
}

// A number printed with `format` as a single value of `type`. The text holds any number of the
// VARIANT number types, REAL64's "%lf" of 1.8e308 included.
template <typename Number>
CimValue wmihPrinted(const char* format, Number number, CimValueType type) {
    // The longest text is a negative REAL64 near 1.8e308: a sign, 309 digits, the point and 6
    // decimals make 317 characters plus the terminator.
    char text[512];
    getCharFromVariant(text, sizeof text, format, number);
    return CimValue(text, type);
}

// Callers may have no sink; the failure is then just traced.
void wmihReportToSink(IWbemObjectSink* sink, HRESULT status) {
    if (sink != nullptr)
        sink->SetStatus(WBEM_STATUS_COMPLETE, status, nullptr, nullptr);
}

// The CIM type of an array element of VARIANT type `type`, as getCimSingleData converts one; NUL
// for a type it carries no CIM form of.
CimValueType wmihElementType(VARTYPE type) {
    switch (type) {
    case VT_BSTR: return STRING;
    case VT_BYREF: return REF;
    case VT_I1: return SINT8;
    case VT_UI1: return UINT8;
    case VT_I2: return SINT16;
    case VT_UI2: return UINT16;
    case VT_I4: return SINT32;
    case VT_UI4: return UINT32;
    case VT_I8: return SINT64;
    case VT_UI8: return UINT64;
    case VT_R4: return REAL32;
    case VT_R8: return REAL64;
    case VT_BOOL: return BOOLEAN;
    case VT_DATE: return DATETIME;
    default: return NUL;
    }
}

} // namespace

// ---- free helpers ----

std::string getStringFromBSTR(BSTR text) {
    // A null BSTR is an error here, while a BSTR of length 0 gives the empty string.
    if (text == nullptr)
        throw CimException(CIM_STATUS_FAILED, WMIH_NULL_INPUT, __LINE__, WMI_HELPER_FILE);
    return wmihNarrow(text, static_cast<int>(SysStringLen(text)));
}

// The caller must free the result with SysFreeString or put it into a holder. Empty text gives a
// BSTR of length 0, not a null pointer, unless the allocation fails.
BSTR getBSTRFromString(const std::string& text) {
    std::wstring const wide = wmihWiden(text);
    return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

std::unique_ptr<wchar_t[]> getWideStringFromString(const std::string& text) {
    std::wstring const wide = wmihWiden(text);
    // One place more than the text for the terminator, which the copy below takes along from
    // c_str().
    std::unique_ptr<wchar_t[]> result(new wchar_t[wide.size() + 1]);
    std::memcpy(result.get(), wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
    return result;
}

// Prints like printf into a buffer of fixed size and throws instead of cutting the text off. The
// arguments must fit the format exactly, as the compiler cannot convert them for a variadic call.
int getCharFromVariant(char* buffer, std::size_t size, const char* format, ...) {
    if (buffer == nullptr || format == nullptr)
        throw CimException(CIM_STATUS_FAILED, "getCharFromVariant: Input argument is NULL.", __LINE__,
                           WMI_HELPER_FILE);
    va_list arguments;
    va_start(arguments, format);
    int const length = std::vsnprintf(buffer, size, format, arguments);
    va_end(arguments);
    // vsnprintf returns the length the full text needs, without the terminator. With a size of 4,
    // "123" returns 3 and fits, while "1234" returns 4 and is refused.
    if (length < 0 || static_cast<std::size_t>(length) >= size)
        throw CimException(CIM_STATUS_FAILED, "getCharFromVariant: Output buffer too small.", __LINE__,
                           WMI_HELPER_FILE);
    return length;
}

// The VARIANT returned belongs to the caller, who must clear it, as
// convertWMIObjectPathToQelaObjectPath does with a WmihVariant.
VARIANT getPropertyVariant(IWbemClassObject* object, const wchar_t* name) {
    if (object == nullptr || name == nullptr)
        throw CimException(CIM_STATUS_FAILED, WMIH_NULL_INPUT, __LINE__, WMI_HELPER_FILE);
    VARIANT value;
    std::memset(&value, 0, sizeof value);
    // Preset to a null string: if Get fails and leaves the place untouched, the caller sees a
    // VT_BSTR without text, which is harmless to clear and which the path conversion refuses.
    value.vt = VT_BSTR;
    object->Get(name, 0, &value, nullptr, nullptr);
    return value;
}

// ---- CIM values to VARIANTs ----

VARIANT WMIHelper::getWMISingleData(const CimValue& value) {
    env::FunctionLogger fl("WMIHelper::getWMISingleData");
    VARIANT result;
    VariantInit(&result);
    CimValueType const type = value.getType();
    if (type == NUL) {
        result.vt = VT_NULL;
        return result;
    }
    VARTYPE const variantType = wmihVariantTypeOf(type);
    // A type without VARIANT form is traced and not thrown; the caller receives the VT_EMPTY
    // VARIANT from VariantInit.
    if (variantType == VT_EMPTY) {
        env::Trace::traceErrorFormat("%s: CimType: %u, can not be mapped to VARIENT", fl.name(),
                                     static_cast<unsigned>(type));
        return result;
    }
    std::string const text = value.getValue();
    switch (type) {
    case UINT8:
        // Keeps just the low 8 bits, so the text "300" is stored as 44.
        result.bVal = static_cast<BYTE>(env::System::stringToUnsignedInt(text) & 0xFFu);
        break;
    case SINT8:
    case SINT16:
    case CHAR16:
        // All three types travel as a signed 16-bit number. A CHAR16 of 40000 keeps its bits and
        // appears as -25536.
        result.iVal = static_cast<SHORT>(static_cast<USHORT>(env::System::stringToInt(text) & 0xFFFF));
        break;
    case UINT16:
    case UINT32:
    case SINT32:
        // The same 32 bits: UINT32 values above 2147483647 appear negative, as WMI carries them.
        result.lVal = static_cast<LONG>(env::System::stringToUnsignedInt(text));
        break;
    case UINT64:
        // The text is read as a number and printed again, so that WMI receives the plain decimal
        // form of the number and not the text as it was written.
        result.bstrVal = getBSTRFromString(
            env::System::unsignedLongLongToString(env::System::stringToUnsignedLongLong(text)));
        break;
    case SINT64:
        result.bstrVal =
            getBSTRFromString(env::System::longLongToString(env::System::stringToLongLong(text)));
        break;
    case REAL32:
        result.fltVal = wmihReadReal<float>(text);
        break;
    case REAL64:
        result.dblVal = wmihReadReal<double>(text);
        break;
    case BOOLEAN:
        // Just the exact text BOOLEAN_TRUE counts as true; any other text gives false.
        // VARIANT_TRUE is -1, so a C++ true must not be stored in its place.
        result.boolVal = text == BOOLEAN_TRUE ? VARIANT_TRUE : VARIANT_FALSE;
        break;
    default: // STRING, REF, DATETIME, CHARS
        result.bstrVal = getBSTRFromString(text);
        break;
    }
    // Set once for all cases from the table. Each case above must therefore have filled the union
    // member that belongs to the table's type; a change to one needs the same change to the other.
    result.vt = variantType;
    return result;
}

// Builds a one-dimensional array, counted from 0, out of the texts of `value`. `elementType` must
// be the table's type for the value's CIM type, as the elements are stored in that form. On
// failure `*array` stays null and the exception goes to the caller's boundary.
void WMIHelper::createSafeArray(VARTYPE elementType, const CimValue& value, SAFEARRAY** array) {
    env::FunctionLogger fl("WMIHelper::createSafeArray");
    *array = nullptr;
    const std::vector<std::string>& texts = value.valueCollection();
    SAFEARRAY* created = SafeArrayCreateVector(elementType, 0, static_cast<ULONG>(texts.size()));
    if (created == nullptr)
        wmihRaise(fl.name(), "Call to SafeArrayCreateVector failed", __LINE__);
    bool stored = false;
    // Destroys the half-filled array if an element cannot be converted or stored; `stored`
    // switches this off once the array is handed over.
    auto destroy = env::onScopeExit([&]() {
        if (!stored)
            SafeArrayDestroy(created);
    });
    for (LONG i = 0; i < static_cast<LONG>(texts.size()); ++i) {
        // Every text is wrapped as a single value of the collection's type, so an element is
        // converted by the same rules as a lone value. The holder frees the element after the
        // array has taken its copy.
        WmihVariant element(getWMISingleData(CimValue(texts[static_cast<std::size_t>(i)], value.getType())));
        // The number members of a VARIANT share one address, so the address of llVal serves for
        // every number type; the array reads as many bytes as its element type has.
        VARIANT* v = element.get();
        // Strings are stored as the BSTR itself, numbers and booleans by the address of their data;
        // SafeArrayPutElement copies either.
        void* data = v->vt == VT_BSTR ? static_cast<void*>(v->bstrVal) : static_cast<void*>(&v->llVal);
        HRESULT const status = SafeArrayPutElement(created, &i, data);
        if (FAILED(status)) {
            env::Trace::traceErrorFormat("%s: Call to SafeArrayPutElement failed with code %x, CimType: %u",
                                         fl.name(), static_cast<unsigned>(status),
                                         static_cast<unsigned>(value.getType()));
            wmihRaise(fl.name(), "Call to SafeArrayPutElement failed", __LINE__);
        }
    }
    stored = true;
    *array = created;
}

VARIANT WMIHelper::getWMIData(const CimValue& value) {
    env::FunctionLogger fl("WMIHelper::getWMIData");
    return wmihBoundary(fl.name(), __LINE__, WmihCimCatch::PAREN, [&]() {
        if (value.isNul()) {
            env::Trace::traceDebugFormat("%s: CimValue is NULL ", fl.name());
            VARIANT result;
            VariantInit(&result);
            result.vt = VT_NULL;
            return result;
        }
        // A single INSTANCE passes this test too. As its type has no VARIANT form, it ends below
        // as an array VARIANT without array; getPropertiesFromQelaMap handles single instances
        // itself and does not send them here.
        if (!value.isCollection() && value.getType() != INSTANCE)
            return getWMISingleData(value);
        env::Trace::traceDebugFormat("%s: Cim value is collection type", fl.name());
        VARIANT result;
        VariantInit(&result);
        VARTYPE const elementType = wmihVariantTypeOf(value.getType());
        if (elementType == VT_EMPTY) {
            env::Trace::traceErrorFormat("%s: CimType: %u, can not be mapped to VARIENT", fl.name(),
                                         static_cast<unsigned>(value.getType()));
            // Marks the value as an array that could not be mapped. The null pointer is set
            // explicitly, so that clearing the VARIANT finds nothing to destroy.
            result.vt = VT_ARRAY | VT_EMPTY;
            result.parray = nullptr;
            return result;
        }
        SAFEARRAY* array = nullptr;
        createSafeArray(elementType, value, &array);
        // The array flag and the element type are joined: a UINT8 collection gives VT_ARRAY |
        // VT_UI1. From here the VARIANT owns the array, and clearing it destroys the array.
        result.vt = static_cast<VARTYPE>(VT_ARRAY | elementType);
        result.parray = array;
        return result;
    });
}

void WMIHelper::convertQelaMethodParamsToWMIMethodParams(const WMIParameterMap& params,
                                                         IWbemClassObject* outParams) {
    env::FunctionLogger fl("WMIHelper::convertQelaMethodParamsToWMIMethodParams");
    wmihBoundary(fl.name(), __LINE__, WmihCimCatch::EXCEPTION_WORD, [&]() {
        wmihRequireObject(outParams, fl.name(), __LINE__);
        for (auto const& entry : params) {
            WmihBstr name(getBSTRFromString(entry.first));
            WmihVariant value(getWMIData(entry.second));
            env::Trace::traceDebugFormat("%s: Parameter: %s", fl.name(), entry.first.c_str());
            HRESULT const status = outParams->Put(name.get(), 0, value.get(), 0);
            // A parameter the output object does not define is dropped without an error. Any other
            // refusal stops the loop, and the parameters put before it remain in the object.
            if (FAILED(status) && status != HRESULT(WBEM_E_NOT_FOUND)) {
                env::Trace::traceErrorFormat("%s: Call to Put failed with code %x", fl.name(),
                                             static_cast<unsigned>(status));
                wmihRaise(fl.name(), WMIH_PUT_FAILED, __LINE__);
            }
        }
    });
}

// ---- VARIANTs to CIM values ----

void WMIHelper::GetElementFromArray(int index, SAFEARRAY* array, VARIANT& element) {
    env::FunctionLogger fl("WMIHelper::GetElementFromArray");
    // The caller sets element.vt beforehand, and it must be the array's own element type: it
    // decides whether the element is read, and the array copies as many bytes as its own type
    // needs.
    switch (element.vt) {
    case VT_I2:
    case VT_I4:
    case VT_R4:
    case VT_R8:
    case VT_DATE:
    case VT_BSTR:
    case VT_BOOL:
    case VT_I1:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_I8:
    case VT_UI8:
    case VT_BYREF: {
        LONG position = index;
        // Hands out a copy: for strings a new BSTR, which the caller must release with
        // VariantClear.
        HRESULT const status = SafeArrayGetElement(array, &position, static_cast<void*>(&element.llVal));
        if (FAILED(status)) {
            env::Trace::traceErrorFormat("%s: Call to SafeArrayGetElement failed with code %x", fl.name(),
                                         static_cast<unsigned>(status));
            wmihRaise(fl.name(), "Call to SafeArrayGetElement failed", __LINE__);
        }
        break;
    }
    // Elements of other types are not read. The caller's zeroed VARIANT stays as it is, and
    // getCimSingleData makes a NUL value of it.
    default:
        break;
    }
}

CimValue WMIHelper::getCimSingleData(const VARIANT& value) {
    env::FunctionLogger fl("WMIHelper::getCimSingleData");
    // The VARIANT type alone decides the CIM type, so a round trip need not keep it: a UINT16 goes
    // out as VT_I4 and comes back as SINT32.
    switch (value.vt) {
    case VT_BSTR:
        return CimValue(getStringFromBSTR(value.bstrVal), STRING);
    case VT_BYREF: {
        // A bare VT_BYREF is read as a pointer to wide text that ends with a null character; the
        // VARIANT has no length for it.
        const wchar_t* data = static_cast<const wchar_t*>(value.byref);
        if (data == nullptr)
            throw CimException(CIM_STATUS_FAILED, WMIH_NULL_INPUT, __LINE__, WMI_HELPER_FILE);
        return CimValue(wmihNarrow(data, static_cast<int>(std::wcslen(data))), REF);
    }
    case VT_I1:
        return wmihPrinted("%d", static_cast<int>(value.cVal), SINT8);
    case VT_UI1:
        return wmihPrinted("%u", static_cast<unsigned>(value.bVal), UINT8);
    case VT_I2:
        return wmihPrinted("%d", static_cast<int>(value.iVal), SINT16);
    case VT_UI2:
        return wmihPrinted("%u", static_cast<unsigned>(value.uiVal), UINT16);
    case VT_I4:
        return wmihPrinted("%d", static_cast<int>(value.lVal), SINT32);
    case VT_UI4:
        return wmihPrinted("%u", static_cast<unsigned>(value.ulVal), UINT32);
    case VT_I8:
        return wmihPrinted("%lld", static_cast<long long>(value.llVal), SINT64);
    case VT_UI8:
        return wmihPrinted("%llu", static_cast<unsigned long long>(value.ullVal), UINT64);
    case VT_R4:
        // Prints six decimals, so 1.5 becomes "1.500000".
        return wmihPrinted("%f", static_cast<double>(value.fltVal), REAL32);
    case VT_R8:
        return wmihPrinted("%lf", value.dblVal, REAL64);
    case VT_BOOL:
        // Every value other than 0 counts as true, so a sender that stores 1 instead of
        // VARIANT_TRUE is understood too.
        return CimValue(value.boolVal != 0 ? BOOLEAN_TRUE : BOOLEAN_FALSE, BOOLEAN);
    case VT_DATE:
        return wmihDateTimeOfOleDate(value.date);
    default: // VT_EMPTY, VT_NULL and every type without a CIM form
        return CimValue();
    }
}

CimValue WMIHelper::getCimData(const VARIANT& value) {
    env::FunctionLogger fl("WMIHelper::getCimData");
    // With this kind, even the CimExceptions raised below reach the caller as the general
    // unexpected exception; the reason is in the trace alone.
    return wmihBoundary(fl.name(), __LINE__, WmihCimCatch::AS_UNEXPECTED, [&]() {
        if ((value.vt & VT_ARRAY) == 0)
            return getCimSingleData(value);
        SAFEARRAY* array = value.parray;
        VARTYPE elementType = VT_EMPTY;
        HRESULT status = SafeArrayGetVartype(array, &elementType);
        if (FAILED(status)) {
            env::Trace::traceErrorFormat("%s: Call to SafeArrayGetVartype failed with code %x",
                                         fl.name(), static_cast<unsigned>(status));
            wmihRaise(fl.name(), "Call to SafeArrayGetVartype failed", __LINE__);
        }
        LONG lower = 0;
        LONG upper = -1;
        // If a bound cannot be read, the upper one is put just below the lower one, so the count
        // becomes 0 and the array is treated as empty.
        if (FAILED(SafeArrayGetLBound(array, 1, &lower)) || FAILED(SafeArrayGetUBound(array, 1, &upper)))
            upper = lower - 1;
        // Both bounds are inclusive: 0 and 2 give 3 elements, 0 and -1 give none.
        LONG const count = upper - lower + 1;
        CimValue result;
        for (LONG i = 0; i < count; ++i) {
            VARIANT element;
            std::memset(&element, 0, sizeof element);
            element.vt = elementType;
            GetElementFromArray(static_cast<int>(i), array, element);
            CimValue single;
            // The element is a plain VARIANT without holder, so its string has to be released by
            // hand both here and on the normal path.
            try {
                single = getCimSingleData(element);
            } catch (...) {
                VariantClear(&element);
                throw;
            }
            // Only the types GetElementFromArray reads own something to release.
            VariantClear(&element);
            // A NUL element is added as empty text and not left out, so the positions of the
            // elements after it do not move. With no elements, `result` stays a default CimValue.
            result.addValue(single.isNul() ? std::string() : single.getValue(), single.getType());
        }
        return result;
    });
}

HRESULT WMIHelper::convertWMIMethodParamsToQelaMethodParams(IWbemClassObject* inParams,
                                                            WMIParameterMap& params) {
    env::FunctionLogger fl("WMIHelper::convertWMIMethodParamsToQelaMethodParams");
    return wmihBoundary(fl.name(), __LINE__, WmihCimCatch::AS_UNEXPECTED, [&]() -> HRESULT {
        // A method without input parameters has no object; that is a success, and `params` stays
        // as it was.
        if (inParams == nullptr)
            return S_OK;
        return wmihEnumerate(inParams, [&](std::string name, const VARIANT& variant) {
            CimValue value = getCimData(variant);
            VARTYPE elementType = VT_EMPTY;
            // An array without elements comes back from getCimData as NUL and would look like a
            // missing parameter. Its element type is still known, so it is replaced by an empty
            // collection of that type: an empty VT_BSTR array becomes an empty STRING collection.
            if (value.isNul() && (variant.vt & VT_ARRAY) != 0 && variant.parray != nullptr &&
                SUCCEEDED(SafeArrayGetVartype(variant.parray, &elementType)) && wmihElementType(elementType) != NUL)
                value = CimValue(std::vector<std::string>(), wmihElementType(elementType));
            env::Trace::traceDebugFormat("%s: Parameter Name: %s, VariantType: %u, CIMValue: %s",
                                         fl.name(), name.c_str(), static_cast<unsigned>(variant.vt),
                                         value.toStr(true).c_str());
            // Comes after the trace because the moves empty both variables. emplace does not
            // replace an entry, so a name already in the map keeps its value.
            params.emplace(std::move(name), std::move(value));
        });
    });
}

HRESULT WMIHelper::getPropertiesFromWmiInstance(IWbemClassObject* object, CimPropertyMap& properties) {
    env::FunctionLogger fl("WMIHelper::getPropertiesFromWmiInstance");
    // A null object and any failed conversion both reach the caller as a CimException with code 1.
    return wmihBoundary(fl.name(), __LINE__, WmihCimCatch::AS_QELA_EXCEPTION, [&]() -> HRESULT {
        wmihRequireObject(object, fl.name(), __LINE__);
        return wmihEnumerate(object, [&](std::string name, const VARIANT& variant) {
            // As with the method parameters, a name already present in `properties` keeps its old
            // value.
            properties.emplace(std::move(name), getCimData(variant));
        });
    });
}

HRESULT WMIHelper::convertWmiCimInstanceToQelaCimInstance(IWbemClassObject* object,
                                                          std::unique_ptr<CimInstance>& instance) {
    env::FunctionLogger fl("WMIHelper::convertWmiCimInstanceToQelaCimInstance");
    // Done before anything can fail, so that after an exception the caller holds a null pointer
    // and not an instance from an earlier call.
    instance.reset();
    return wmihBoundary(fl.name(), __LINE__, WmihCimCatch::AS_QELA_EXCEPTION, [&]() -> HRESULT {
        std::unique_ptr<CimObjectPath> path;
        // The path comes first because the instance is built from it; an object without a path
        // text, or a null object, throws here before any property is read.
        convertWMIObjectPathToQelaObjectPath(object, path);
        CimPropertyMap properties;
        HRESULT const status = getPropertiesFromWmiInstance(object, properties);
        instance = std::make_unique<CimInstance>(*path, std::move(properties));
        return status;
    });
}

// ---- objects, paths and status ----

void WMIHelper::convertWMIObjectPathToQelaObjectPath(IWbemClassObject* object,
                                                     std::unique_ptr<CimObjectPath>& path) {
    env::FunctionLogger fl("WMIHelper::convertWMIObjectPathToQelaObjectPath");
    path.reset();
    wmihBoundary(fl.name(), __LINE__, WmihCimCatch::CODE_ONLY, [&]() {
        // The holder frees the path string also when the conversion to text or the path's
        // constructor throws.
        WmihVariant text(getPropertyVariant(object, L"__PATH"));
        // A "__PATH" without text (a null string, or no string at all) is refused like a null BSTR.
        BSTR const value = text.ref().vt == VT_BSTR ? text.ref().bstrVal : nullptr;
        path = std::make_unique<CimObjectPath>(getStringFromBSTR(value));
    });
}

// Gives a result for every code, 0 included. wmihStatusOf calls it while an exception is being
// handled, so an unlisted code adds this trace line before the boundary's own.
HRESULT WMIHelper::convertQelaErrorCodeToWmiErrorCode(int code) {
    for (auto const& row : kWmihStatusMap) {
        if (row.cimStatus == code)
            return row.wbemStatus;
    }
    env::Trace::traceErrorFormat(
        // (sic) kept as the system writes it
        "%s: Generic error occured which is not covered under any error code = %d",
        "WMIHelper::convertQelaErrorCodeToWmiErrorCode", code);
    return HRESULT(WBEM_E_FAILED);
}

void WMIHelper::convertQelaCimInstanceToWMICimInstance(const CimInstance* source,
                                                       IWbemClassObject* target,
                                                       IWbemServices* nameSpace,
                                                       IWbemObjectSink* sink) {
    env::FunctionLogger fl("WMIHelper::convertQelaCimInstanceToWMICimInstance");
    wmihBoundary(fl.name(), __LINE__, WmihCimCatch::SPACE_PAREN, [&]() {
        if (source == nullptr) {
            env::Trace::traceErrorFormat("%s:   Source is NULL", fl.name());
            wmihRaise(fl.name(), std::string(fl.name()) + ": Source instance is NULL!", __LINE__);
        }
        getPropertiesFromQelaMap(source->propertyMap(), target, nameSpace, sink);
        // Keys second, only those the instance does not hold as a property: the instance's key
        // properties are the object's own, never replaced by the path's values.
        CimPropertyMap keys;
        // The three tests below match what getPropertiesFromQelaMap skips, so a key fills in
        // exactly where the first pass put nothing. If the property Name is empty and the path has
        // Name "a", then "a" is put; if the property is "b", the key is left out.
        for (auto const& key : source->objectPath().keyMap()) {
            const CimValue* property = source->findProperty(key.first);
            if (property == nullptr || property->isNul() || property->toStr(false).empty())
                keys.insert(key);
        }
        getPropertiesFromQelaMap(keys, target, nameSpace, sink);
    });
}

void WMIHelper::getPropertiesFromQelaMap(const CimPropertyMap& properties, IWbemClassObject* target,
                                         IWbemServices* nameSpace, IWbemObjectSink* sink) {
    env::FunctionLogger fl("WMIHelper::getPropertiesFromQelaMap");
    wmihBoundary(fl.name(), __LINE__, WmihCimCatch::PAREN, [&]() {
        // Tested before the target, so an empty map is accepted even with a null target.
        if (properties.empty()) {
            env::Trace::traceInfoFormat("%s: propMap is EMPTY!", fl.name());
            return;
        }
        wmihRequireObject(target, fl.name(), __LINE__);
        for (auto const& entry : properties) {
            const CimValue& value = entry.second;
            env::Trace::traceDebugFormat("%s: property name: %s", fl.name(), entry.first.c_str());
            // A NUL value, an empty text and an INSTANCE value without instance leave the
            // property at its spawned value.
            if (value.isNul() || (value.getType() == INSTANCE && value.isEmpty()) ||
                value.toStr(false).empty())
                continue;
            WmihBstr name(getBSTRFromString(entry.first));
            HRESULT status = S_OK;
            VARTYPE putType = VT_EMPTY;
            // A collection of instances takes the other branch, where getWMIData gives an array
            // VARIANT without array.
            if (value.getType() == INSTANCE && !value.isCollection()) {
                // The embedded instance goes in as an object of its own class. What cannot be
                // obtained (class, spawned object, its IUnknown) skips the property: traced and
                // reported to the sink, and nothing not obtained is used.
                const CimInstance* embedded = value.getEmbeddedInstance();
                WmihComRef<IWbemClassObject> classObject;
                WmihBstr className(getBSTRFromString(embedded->getClassName()));
                // Without a namespace no class can be looked up. The status set for that case
                // sends it through the same trace, sink report and skip as a failed GetObject.
                status = nameSpace != nullptr
                             ? nameSpace->GetObject(className.get(), 0, nullptr, classObject.out(), nullptr)
                             : HRESULT(WBEM_E_INVALID_NAMESPACE);
                if (FAILED(status) || classObject.get() == nullptr) {
                    env::Trace::traceErrorFormat("%s: Call to GetObject failed with code %x", fl.name(),
                                                 static_cast<unsigned>(status));
                    // Also reached when the call succeeded but gave no object; the sink must not
                    // receive a success code then, so the general failure stands in.
                    wmihReportToSink(sink, FAILED(status) ? status : HRESULT(WBEM_E_FAILED));
                    continue;
                }
                WmihComRef<IWbemClassObject> object;
                status = classObject.get()->SpawnInstance(0, object.out());
                if (FAILED(status) || object.get() == nullptr) {
                    env::Trace::traceErrorFormat("%s: Call to SpawnInstance failed with code %x",
                                                 fl.name(), static_cast<unsigned>(status));
                    wmihReportToSink(sink, FAILED(status) ? status : HRESULT(WBEM_E_FAILED));
                    continue;
                }
                // Calls itself for the embedded instance, so instances nested inside it are
                // converted the same way. It must come before the Put below, so that the target
                // receives a filled object. A property refused in there throws and ends the outer
                // conversion too.
                getPropertiesFromQelaMap(embedded->propertyMap(), object.get(), nameSpace, sink);
                WmihComRef<IUnknown> unknown;
                status = object.get()->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(unknown.out()));
                if (FAILED(status) || unknown.get() == nullptr) {
                    env::Trace::traceErrorFormat("%s: Call to QueryInterface failed with code %x",
                                                 fl.name(), static_cast<unsigned>(status));
                    wmihReportToSink(sink, FAILED(status) ? status : HRESULT(E_NOINTERFACE));
                    continue;
                }
                WmihVariant variant;
                variant.get()->vt = VT_UNKNOWN;
                // release() empties the holder; without it the holder and the VARIANT would both
                // release the same reference.
                variant.get()->punkVal = unknown.release(); // the VARIANT releases it
                putType = VT_UNKNOWN;
                status = target->Put(name.get(), 0, variant.get(), 0);
                if (FAILED(status)) {
                    env::Trace::traceErrorFormat("%s: Call to Put failed with code %x", fl.name(),
                                                 static_cast<unsigned>(status));
                    // Reports the refusal at once, and the common test below still sees the
                    // status: WBEM_E_NOT_FOUND lets the loop go on, anything else throws.
                    wmihReportToSink(sink, status);
                }
            } else {
                WmihVariant variant(getWMIData(value));
                // Kept outside this block because the VARIANT is gone when the trace below prints
                // its type.
                putType = variant.ref().vt;
                status = target->Put(name.get(), 0, variant.get(), 0);
            }
            // A property the class does not define is dropped; any other refusal ends the
            // conversion.
            if (FAILED(status) && status != HRESULT(WBEM_E_NOT_FOUND)) {
                env::Trace::traceErrorFormat(
                    "%s: Call to Put failed with code: 0x%x, CIMValue: %s, CIMType: %u, VARTYPE: %u",
                    fl.name(), static_cast<unsigned>(status), value.toStr(false).c_str(),
                    static_cast<unsigned>(value.getType()), static_cast<unsigned>(putType));
                // Properties put before this one stay in `target`; nothing is rolled back, so a
                // caller that catches the exception holds a partly filled object.
                wmihRaise(fl.name(), WMIH_PUT_FAILED, __LINE__);
            }
        }
    });
}

} // namespace cim::adap::wmi
